/*
 * Builds the header pieces shared by customer document windows: the document description, the type
 * bar, the customer fields and the payment and transport conditions. For the customer,
 * creaCampiCliente makes the fields, posaCampiCliente places and binds them, and collegaCliente
 * reacts to a typed code or a dropped registry row. For the conditions, creaCondizioni adds the
 * lists to the panel and chiudiCondizioni completes it and docks it, so it goes last.
 */
#include "sales/TestataCliente.h"
#include "core/LegameCampi.h"
#include "core/controlli/GrigliaCampi.h"
#include "core/grid/MimeRegistro.h"
#include "db/RowSet.h"
#include <QBoxLayout>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTextEdit>

namespace testata_cliente {

TFormDocumento::Documento documento(const TipoDocumento* tipo, RowSet* testata, const QString& titolo,
                                    const QString& titoloSalvato, QWidget* campoNuovo) {
    return {.tipo = tipo,
            .testata = testata,
            .titolo = titolo,
            .titoloNuovo = titolo,
            .titoloSalvato = titoloSalvato,
            .campoNuovo = campoNuovo,
            .quotaSchermo = 0.9};
}

BarraTipologia creaBarraTipologia(QWidget* parent, QBoxLayout* colonna, const QStringList& voci) {
    BarraTipologia b{.tipologia = new QComboBox(parent), .barra = new QHBoxLayout};
    b.tipologia->setObjectName("editTipologia");
    b.tipologia->addItems(voci);
    b.barra->addWidget(new QLabel("Tipologia", parent));
    b.barra->addWidget(b.tipologia);
    // Counted after the label and the combo, so it is 2: the position just before the stretch,
    // where a window can insert more widgets beside the combo.
    b.accanto = b.barra->count();
    b.barra->addStretch(1);
    colonna->addLayout(b.barra);
    return b;
}

CampiCliente creaCampiCliente(QWidget* box) {
    CampiCliente c;
    c.codice = new QLineEdit(box);
    c.codice->setObjectName("editCodiceCliente");
    c.ragSociale = new QLineEdit(box);
    c.ragSociale->setObjectName("editRagSociale");
    c.ragSociale->setReadOnly(true);
    return c;
}

void posaCampiCliente(const CampiCliente& c, GrigliaCampi& campi, LegameCampi& legami, QWidget* campoCodice,
                      const QString& etichettaNome) {
    QLabel* etichetta = campi.posa("Codice Cliente", campoCodice);
    // campoCodice may be a container around the line edit, so the label's buddy is set to the edit
    // itself.
    etichetta->setBuddy(c.codice);
    legami.testo(c.codice, "codice_soggetto", etichetta).larghezzaCaratteri(12);
    legami.testo(c.ragSociale, "nome_soggetto", campi.posa(etichettaNome, c.ragSociale));
}

void collegaCliente(const CampiCliente& c, QObject* contesto, std::function<bool()> caricando,
                    std::function<void(const QString&)> imposta, RilascioRegistro::Gestore rilascio) {
    QLineEdit* codice = c.codice;
    QObject::connect(codice, &QLineEdit::editingFinished, contesto, [codice, caricando, imposta] {
        const QString testo = codice->text().trimmed();
        // editingFinished also comes when the focus just leaves the field, so an empty code is
        // ignored, as is any text while the window is loading.
        if (testo.isEmpty() || caricando()) return;
        imposta(testo);
    });
    // Both fields accept the drop, though the name is read-only, and only from the customers'
    // registry.
    const QStringList sorgenti = {"FrameRegistroSpallaClienti"};
    new RilascioRegistro(c.codice, rilascio, sorgenti);
    new RilascioRegistro(c.ragSociale, rilascio, sorgenti);
}

// Gives nothing for a payload from another registry or without rows. Of several rows the last one
// counts: with three, index 2. The emptiness test must come first, or the index would be -1.
std::optional<QString> clienteRilasciato(const PayloadRegistro& payload, const QObject* registro) {
    if (payload.registro != registro->objectName() || payload.isEmpty()) return std::nullopt;
    return Campo(payload.valore(payload.righe.size() - 1, "codice_soggetto")).asString();
}

Condizioni creaCondizioni(const TFormDocumento::PannelloCondizioni& pannello, const Liste& liste) {
    Condizioni c;
    c.termini = pannello.lista("editTerminiPagamento", "Termini Pagamento", "termini_pagamento", liste.termini);
    c.modalita = pannello.lista("editModalitaPagamento", "Modalità Pagamento", "modalita_pagamento", liste.modalita);
    c.trasporto = pannello.lista("editEsecuzioneTrasporto", "Trasporto", "esecuzione_trasporto", liste.trasporto);
    return c;
}

void chiudiCondizioni(QMainWindow& finestra, const TFormDocumento::PannelloCondizioni& pannello,
                      const QString& etichettaNote, QTextEdit* note, Qt::DockWidgetArea area) {
    // Rows appear in the order they are added, so the notes end up below the lists made by
    // creaCondizioni.
    pannello.modulo->addRow(new QLabel(etichettaNote, pannello.corpo), note);
    pannello.dock->setWidget(pannello.corpo);
    finestra.addDockWidget(area, pannello.dock);
}

}  // namespace testata_cliente
