#pragma once

// The playlist of the fixtures cyrillic_utf8.pls and cyrillic_cp1251.pls: the
// same three tracks in two encodings, and what the main window shows for them.

#include <QString>
#include <QStringList>

namespace korvelin::testing::cyrillic {

inline const QString kUtf8File = QStringLiteral(KORVELIN_FIXTURES "/cyrillic_utf8.pls");
inline const QString kCp1251File = QStringLiteral(KORVELIN_FIXTURES "/cyrillic_cp1251.pls");

inline const QString kCaption = QStringLiteral("Русский рок");

// The list's rows as testing::Window::rows() gives them.
inline const QStringList kRows{
    QStringLiteral(" 1|Кино - Группа крови|285 сек."),
    QStringLiteral(" 2|ДДТ - Что такое осень|301 сек."),
    QStringLiteral(" 3|Аквариум - Город золотой|187 сек."),
    QStringLiteral("||"),
    QStringLiteral("*Всего треков: |3|"),
    QStringLiteral("*Версия списка: |2|"),
};

// The three statistics labels.
inline const QStringList kLabels{
    QStringLiteral("Всего треков             :  3"),
    QStringLiteral("Общая продолжительность  :  773 сек."),
    QStringLiteral("Средняя продолжительность:  257 сек."),
};

}  // namespace korvelin::testing::cyrillic
