/*
 * Builds the command widgets of a weekly board and hands them back through the reference
 * parameters, whose former values are overwritten. `pannello` becomes the parent of each one and
 * so deletes them with itself. No signal is connected here, no class is filled in and the two
 * labels stay blank, so the calling window has to do that.
 */
#include "planning/scheduling/ComandiSettimanaBoard.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

void creaComandiSettimanaBoard(QWidget* pannello, QCheckBox*& ckMostraTutteClassi, QComboBox*& cbClasse,
                               QPushButton*& btnAggiorna, QPushButton*& btnIndietro, QPushButton*& btnAvanti,
                               QLabel*& lblSettimana, QLabel*& lblPeriodo) {
    ckMostraTutteClassi = new QCheckBox("Mostra Tutte le Classi Risorsa", pannello);
    ckMostraTutteClassi->setObjectName("ckMostraTutteClassi");
    cbClasse = new QComboBox(pannello);
    cbClasse->setObjectName("cbClasse");
    btnAggiorna = new QPushButton("Aggiorna", pannello);
    btnAggiorna->setObjectName("btnAggiorna");
    btnIndietro = new QPushButton("<", pannello);
    btnIndietro->setObjectName("btnIndietro");
    btnAvanti = new QPushButton(">", pannello);
    btnAvanti->setObjectName("btnAvanti");
    lblSettimana = new QLabel(pannello);
    lblSettimana->setObjectName("lblSettimana");
    lblPeriodo = new QLabel(pannello);
    lblPeriodo->setObjectName("lblPeriodo");
}
