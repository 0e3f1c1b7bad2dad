#include "purchasing/ordini/TestataFornitore.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "db/Connection.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QTextEdit>

namespace testata_fornitore {

Condizioni creaCondizioni(const TFormDocumento::PannelloCondizioni& pannello, const Liste& liste, RowSet& testata,
                          std::function<bool()> caricando, std::function<void()> modificato) {
    Condizioni c;
    c.termini = pannello.lista("editTerminiPagamento", "Termini Pagamento", "termini_pagamento", liste.termini);
    c.modalita = pannello.lista("editModalitaPagamento", "Modalità", "modalita_pagamento", liste.modalita);
    c.trasporto = new QComboBox(pannello.corpo);
    c.trasporto->setObjectName("editEsecuzioneTrasporto");
    c.trasporto->addItems({"", "Incluso", "Escluso"});
    pannello.modulo->addRow("Trasporto ", c.trasporto);
    c.corriere = pannello.lista("editCorriere", "Corriere", "codice_vettore", liste.vettori);
    c.note = new QTextEdit(pannello.corpo);
    c.note->setObjectName("memoNote");
    c.note->setMaximumHeight(60);
    pannello.modulo->addRow("Note", c.note);

    QComboBox* trasporto = c.trasporto;
    QObject::connect(trasporto, &QComboBox::activated, pannello.corpo, [&testata, trasporto, modificato] {
        if (testata.isEmpty()) return;
        const QString t = trasporto->currentText();
        testata.setValue(0, "esecuzione_trasporto", t.isEmpty() ? QVariant() : QVariant(t));
        modificato();
    });
    QTextEdit* note = c.note;
    QObject::connect(note, &QTextEdit::textChanged, pannello.corpo, [&testata, note, caricando, modificato] {
        if (testata.isEmpty() || caricando()) return;
        const bool vuoto = note->toPlainText().trimmed().isEmpty();
        testata.setValue(0, "note", vuoto ? QVariant() : QVariant(note->toHtml()));
        modificato();
    });
    return c;
}

RowSet mostraReferenti(Connection& db, const QString& fornitore, const RowSet& testata, QComboBox* combo,
                       bool& caricando) {
    const RowSet referenti =
        fornitore.isEmpty()
            ? RowSet()
            : db.query("SELECT contatto, telefono, fax,"
                       " regexp_replace(email, '^mailto:', '', 'i') AS email, contatto_x_invio_fatture"
                       " FROM clienti_fornitori_contatti WHERE codice_soggetto = :codice ORDER BY contatto",
                       {{"codice", fornitore}});
    const QScopedValueRollback riempendo(caricando, true);
    combo->clear();
    for (int i = 0; i < referenti.rowCount(); ++i) combo->addItem(referenti.at(i, "contatto").asString());
    combo->setCurrentText(testata.isEmpty() ? QString() : testata.at(0, "referente_fornitore").asString());
    return referenti;
}

QString telefonoReferente(const RowSet& referenti, const QString& nome) {
    QString t;
    for (int i = 0; i < referenti.rowCount() && !nome.isEmpty(); ++i)
        if (referenti.at(i, "contatto").asString() == nome) t = referenti.at(i, "telefono").asString();
    return t;
}

BarraTipologia creaBarraTipologia(QWidget* parent, const QString& avvisoRitardi) {
    BarraTipologia b;
    b.barra = new QWidget(parent);
    auto* h = new QHBoxLayout(b.barra);
    h->setContentsMargins(2, 2, 2, 2);
    b.tipologia = new QComboBox(b.barra);
    b.tipologia->setObjectName("editTipologia");
    b.tipologia->addItems(ordini_fornitore::nomiTipologie());
    b.allarme = new QLabel("⚠", b.barra);
    b.allarme->setObjectName("ImageAlarm");
    b.allarme->setToolTip(avvisoRitardi);
    h->addWidget(new QLabel("Tipologia", b.barra));
    h->addWidget(b.tipologia, 1);
    h->addWidget(b.allarme);
    return b;
}

RegistriLaterali creaRegistriLaterali(TFormGestione& finestra, const FrammentoSql& condizioneArticoli,
                                      bool soloFornitoriAttivi) {
    RegistriLaterali r;
    r.articoliFornitore = finestra.aggiungiRegistro("Articoli Fornitore", "dockArticoliFornitore",
                                                    "FrameRegistroSpallaArticoliFornitore", Qt::RightDockWidgetArea);
    r.articoliFornitore->Applica(ordini_fornitore::registroArticoliFornitore(condizioneArticoli));
    r.articoliFornitore->Apri();
    r.articoli = finestra.aggiungiRegistro<TFrameRegistroSpallaConFiltro>(
        "Registro Articoli", "dockRegistroArticoli", "FrameRegistroSpallaArticoli", Qt::RightDockWidgetArea);
    r.articoli->Applica(ordini_fornitore::registroArticoliAcquisto());
    r.articoli->Apri();
    r.fornitori = finestra.aggiungiRegistro("Registro Fornitori", "dockRegistroFornitori",
                                            "FrameRegistroSpallaFornitori", Qt::RightDockWidgetArea);
    r.fornitori->Applica(ordini_fornitore::registroFornitori(soloFornitoriAttivi));
    r.fornitori->Apri();
    r.dockArticoli = finestra.findChild<QDockWidget*>("dockRegistroArticoli");
    finestra.tabifyDockWidget(r.dockArticoli, finestra.findChild<QDockWidget*>("dockArticoliFornitore"));
    finestra.tabifyDockWidget(r.dockArticoli, finestra.findChild<QDockWidget*>("dockRegistroFornitori"));
    return r;
}

}  // namespace testata_fornitore
