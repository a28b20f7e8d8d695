[PlayList]
  file1=C:\Music\a.mp3
TITLE1=A
Title1=A againFile2=\\server\share\b.mp3
Length2=3:45
NumberOfEntries=5
just text
[other]
