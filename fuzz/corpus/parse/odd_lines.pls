Length0=40
PlaylistName
Play
Num
Ver
Version =2
title1=lower
 Title1=blank
Title
Title=
Length=1e999
Length=-0
Length=1 2 3
Length=e5
Length=.
Length=+
Length=   
Length=0x10
Length=&H10
Length=1D2
