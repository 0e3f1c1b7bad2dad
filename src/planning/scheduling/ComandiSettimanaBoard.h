#pragma once

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

// The commands above a weekly scheduling board, shared by the boards built
// on it: the resource-class choice, "Aggiorna", the week arrows and the
// week's captions, created in `pannello` and each named as its parameter.
// Each window lays them out as it likes.
void creaComandiSettimanaBoard(QWidget* pannello, QCheckBox*& ckMostraTutteClassi, QComboBox*& cbClasse,
                               QPushButton*& btnAggiorna, QPushButton*& btnIndietro, QPushButton*& btnAvanti,
                               QLabel*& lblSettimana, QLabel*& lblPeriodo);
