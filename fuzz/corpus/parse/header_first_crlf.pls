[playlist]
NumberOfEntries=2
File1=http://radio.example/stream
Title1=Radio
Length1=-1
File2=b.mp3
Title2=Song = with = equals
Length2=2.5
Length2=3:45
Version=2
