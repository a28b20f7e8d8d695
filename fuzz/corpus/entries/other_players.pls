x
 [playlist]
File2=sub\b.mp3
File01 =present.mp3
Title2=B
Title1=A
Length1=1.5
File3=lists-link/../media/a.mp3
File4=missing/../a.mp3/
