[playlist]
PlaylistName=Русский рок
File1=/music/kino/01.mp3
Title1=Кино - Группа крови
Length1=285
File2=/music/ddt/02.mp3
Title2=ДДТ - Что такое осень
Length2=301
File3=/music/aquarium/03.mp3
Title3=Аквариум - Город золотой
Length3=187
NumberOfEntries=3
Version=2
