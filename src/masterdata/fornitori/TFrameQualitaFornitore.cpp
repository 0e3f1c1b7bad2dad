/*
 * Builds the supplier window's quality page: the evaluation of one year with its header fields,
 * the yearly trend, the non-conformities and the index of quality documents. The four grids show
 * row sets held in dati_, filled by the qualificazione functions, so a reload refills the row sets
 * and then refreshes models and header. Edits stay pending in dati_ and are announced to the host
 * window, whose save writes them through the parts given by aggiungiParti. Leaving a year with
 * pending rows first asks whether to write or drop them. While caricando_ is set, moves of the
 * trend's current row are ignored, so a reload does not select a year.
 */
#include "masterdata/fornitori/TFrameQualitaFornitore.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace Dlg = KvaMessageDialog;

namespace qualita_pagina {

// The user can edit just the two flags, parametro_ininfluente and rispetto_parametro_obbligatorio,
// and punteggio; the other columns describe the parameter.
std::vector<ColonnaGriglia> colonneValutazione() {
    return {colonnaGriglia("id_parametro_fornitore", "Parametro N°", 70),
            colonnaGriglia("descrizione_parametro", "Descrizione", 220),
            colonnaGriglia("parametro_ininfluente", "Parametro Ininfluente", 80, {.modificabile = true}),
            colonnaGriglia("parametro_obbligatorio", "Obbligatorio", 70),
            colonnaGriglia("rispetto_parametro_obbligatorio", "Presente", 60, {.modificabile = true}),
            colonnaGriglia("punteggio_massimo", "Punteggio Massimo", 80),
            colonnaGriglia("punteggio", "Punteggio Ottenuto", 80, {.modificabile = true})};
}

std::vector<ColonnaGriglia> colonneNonConformita() {
    ColonnaGriglia costi = colonnaGriglia("totale_costi", "Totale Costi", 90);
    // The currency format is set on a named column, which is why costi is built apart and appended
    // last.
    costi.formato.valuta = true;
    return {colonnaGriglia("id_rnc", "RNC", 60),
            colonnaGriglia("data_rilevazione", "Rilevazione", 80),
            colonnaGriglia("descrizione_nc", "NC", 180),
            colonnaGriglia("codice_articolo", "Articolo", 110),
            colonnaGriglia("revisione_articolo", "Rev.", 35),
            colonnaGriglia("quantita", "Qtà", 60),
            colonnaGriglia("id_ddt_ingresso", "DDT N°", 70),
            colonnaGriglia("chiusa", "Chiusa", 50),
            colonnaGriglia("id_ordine_fornitore", "Ordine N°", 70),
            colonnaGriglia("valutazione", "Valutazione", 100),
            costi};
}

std::vector<ColonnaGriglia> colonneDocumenti() {
    ColonnaGriglia id = colonnaGriglia("id_documento", "Id", 40);
    // The id stays among the grid's columns but is hidden from the user.
    id.visibile = false;
    return {id,
            colonnaGriglia("tipo_documento", "Tipo Documento", 120, {.modificabile = true}),
            colonnaGriglia("descrizione_documento", "Documento", 200, {.modificabile = true}),
            colonnaGriglia("numero_documento", "N°", 60, {.modificabile = true}),
            colonnaGriglia("scadenza", "Scadenza", 80, {.modificabile = true}),
            colonnaGriglia("note", "Note", 200, {.modificabile = true})};
}

// The grid works on the caller's row set through a plain pointer, so the row set must stay alive
// until the grid is given another one or null. The destructor relies on this helper's grids being
// detached there.
KvaGriglia* griglia(QWidget* parent, const char* nome, RowSet* righe, std::vector<ColonnaGriglia> colonne,
                    bool solaLettura) {
    auto* g = new KvaGriglia(parent, QString::fromLatin1(nome));
    g->impostaRowSet(righe);
    g->modello()->impostaColonne(std::move(colonne));
    // Set for the whole model: the trend and the non-conformities pass true, the evaluation and
    // the documents pass false and leave the choice to each column's modificabile flag.
    g->modello()->impostaSolaLettura(solaLettura);
    return g;
}

// Titles go through UTF-8 because some carry accents, as in "Non Conformità"; object names are
// plain ASCII, so Latin-1 is enough. The content is reparented to the box by the layout.
QGroupBox* riquadro(QWidget* parent, const char* nome, const char* titolo, QWidget* contenuto) {
    auto* g = new QGroupBox(QString::fromUtf8(titolo), parent);
    g->setObjectName(QString::fromLatin1(nome));
    auto* l = new QVBoxLayout(g);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(contenuto);
    return g;
}

// Disables the painting of a widget for as long as it lives.
class Congelamento {
public:
    explicit Congelamento(QWidget* w) : w_(w) { w_->setUpdatesEnabled(false); }
    ~Congelamento() { w_->setUpdatesEnabled(true); }
    // A copy would turn painting on again at its own destruction, while the first object still
    // counts on it being off.
    Congelamento(const Congelamento&) = delete;
    Congelamento& operator=(const Congelamento&) = delete;
private:
    QWidget* w_;
};

}  // namespace qualita_pagina

namespace qp = qualita_pagina;

// Reads with an empty code first, so the row sets are prepared before any grid is attached to
// them. The order at the end matters too: riempiResponsabili and collegaTestata need the header
// controls made by creaCheckList, and mostra touches all four grids.
TFrameQualitaFornitore::TFrameQualitaFornitore(OspiteFrameSoggetto ospite, QWidget* parent)
    : QWidget(parent), ospite_(std::move(ospite)) {
    setObjectName(QStringLiteral("frameQualitaFornitore"));
    qualificazione::carica(ConnessionePrincipale(), dati_, QString());
    auto* basso = new QSplitter(Qt::Horizontal, this);
    basso->addWidget(creaTrend());
    basso->addWidget(creaNonConformita());
    basso->addWidget(creaDocumenti());
    basso->setStretchFactor(0, 1);
    basso->setStretchFactor(1, 3);
    basso->setStretchFactor(2, 3);
    auto* divisore = new QSplitter(Qt::Vertical, this);
    divisore->addWidget(creaCheckList());
    divisore->addWidget(basso);
    divisore->setStretchFactor(0, 3);
    divisore->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(divisore);
    riempiResponsabili();
    collegaTestata();
    mostra();
}

// The row sets are members and die before the base QWidget deletes the child grids, so the grids
// must let go of them here or they would be left with dangling pointers.
TFrameQualitaFornitore::~TFrameQualitaFornitore() {
    for (KvaGriglia* g : {gridValutazione, gridTrend, gridNonConformita, gridDocumenti}) g->impostaRowSet(nullptr);
}

// ---- building ---------------------------------------------------------------------------

QWidget* TFrameQualitaFornitore::creaCheckList() {
    gbCheckList = new QGroupBox(QStringLiteral("Check List Qualificazione"), this);
    gbCheckList->setObjectName(QStringLiteral("gbCheckListQualificazione"));
    auto* colonna = new QVBoxLayout(gbCheckList);
    colonna->setContentsMargins(2, 2, 2, 2);
    // creaTestata uses gbCheckList as parent and returns a widget for this layout, so the box has
    // to exist before this call.
    colonna->addWidget(creaTestata());
    auto* divisore = new QSplitter(Qt::Horizontal, gbCheckList);
    gridValutazione =
        qp::griglia(divisore, "gridValutazione", &dati_.valutazione, qp::colonneValutazione(), false);
    // The style is computed from the row set when the model asks for it, so it follows the current
    // flags without being stored anywhere.
    gridValutazione->modello()->impostaStileRiga(
        [this](int riga) { return qualificazione::stileRiga(dati_.valutazione, riga); });
    connect(gridValutazione->modello(), &KvaRowSetModel::datiModificati, this, [this] {
        // A flag changes the row's style.
        gridValutazione->modello()->rigaCambiata();
        ospite_.avvisaModifica();
    });
    connect(gridValutazione, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraCriterio(); });
    memoCriterio = new QPlainTextEdit(divisore);
    memoCriterio->setObjectName(QStringLiteral("memoCriterioValutazione"));
    memoCriterio->setReadOnly(true);
    memoCriterio->setPlaceholderText(QStringLiteral("Criterio di Valutazione"));
    divisore->addWidget(gridValutazione);
    divisore->addWidget(memoCriterio);
    divisore->setStretchFactor(0, 3);
    divisore->setStretchFactor(1, 1);
    colonna->addWidget(divisore, 1);
    return gbCheckList;
}

// The header fields are columns of the evaluation rows, not a record of their own:
// mostraValutazione reads them with valoreTestata and impostaTestata writes them back. This method
// just builds the controls; collegaTestata connects them.
QWidget* TFrameQualitaFornitore::creaTestata() {
    auto* testata = new QWidget(gbCheckList);
    auto* g = new QGridLayout(testata);
    g->setContentsMargins(0, 0, 0, 0);
    int colonna = 0;
    // Each call fills one grid column, label in row 0 and control in row 1, then advances colonna.
    // After the five calls colonna is 5, so the button lands in column 5 and the empty column 6
    // takes the spare width.
    auto etichettato = [&](const char* testo, QWidget* controllo) {
        auto* etichetta = new QLabel(QString::fromUtf8(testo), testata);
        etichetta->setBuddy(controllo);
        g->addWidget(etichetta, 0, colonna);
        g->addWidget(controllo, 1, colonna++);
    };
    comboSelezionaAnno = new QComboBox(testata);
    comboSelezionaAnno->setObjectName(QStringLiteral("cbSelezionaAnno"));
    editAnno = new QLineEdit(testata);
    editAnno->setObjectName(QStringLiteral("editAnno"));
    editAnno->setValidator(new QIntValidator(1900, 2999, editAnno));
    editAnno->setMaximumWidth(editAnno->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    comboResponsabile = new QComboBox(testata);
    comboResponsabile->setObjectName(QStringLiteral("cbResponsabileQualificazione"));
    comboResponsabile->setMinimumContentsLength(20);
    editDataQualificazione = new KvaEditData(testata);
    editDataQualificazione->setObjectName(QStringLiteral("editDataQualificazione"));
    comboIter = new QComboBox(testata);
    comboIter->setObjectName(QStringLiteral("cbIterQualificazione"));
    // Editable, so the user may type a step that is not in VociIter; confermaIter takes the text,
    // not the index.
    comboIter->setEditable(true);
    comboIter->addItems(qualificazione::VociIter);
    comboIter->setMinimumContentsLength(24);
    btnNuovaQualificazione = new QPushButton(QStringLiteral("Nuova Qualificazione"), testata);
    btnNuovaQualificazione->setObjectName(QStringLiteral("btnNuovaQualificazione"));
    etichettato("Seleziona l'Anno", comboSelezionaAnno);
    etichettato("Anno", editAnno);
    etichettato("Responsabile Qualificazione", comboResponsabile);
    etichettato("Data Qualificazione", editDataQualificazione);
    etichettato("Iter di Qualificazione", comboIter);
    g->addWidget(btnNuovaQualificazione, 1, colonna++);
    g->setColumnStretch(colonna, 1);
    return testata;
}

QWidget* TFrameQualitaFornitore::creaTrend() {
    gridTrend = qp::griglia(this, "gridTrendAnnuale", &dati_.trend,
                            {colonnaGriglia("anno", "Anno", 50), colonnaGriglia("punteggio", "Punteggio", 70),
                             colonnaGriglia("numero_rnc", "N° di RNC", 70)},
                            true);
    connect(gridTrend, &KvaGriglia::rigaCorrenteCambiata, this, [this](int riga) {
        // Only the user's focus: reading the trend moves the current row too.
        if (caricando_ || !gridTrend->vista()->hasFocus()) return;
        // The row number is captured by value, and mostraAnnoTrend turns it into a year before
        // selezionaAnno replaces the trend rows it refers to.
        ospite_.eseguiProtetto([this, riga] { mostraAnnoTrend(riga); });
    });
    return qp::riquadro(this, "gbTrendAnnuale", "Trend Annuale", gridTrend);
}

QWidget* TFrameQualitaFornitore::creaNonConformita() {
    auto* contenuto = new QWidget(this);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    btnNuovaNonConformita = new QPushButton(QStringLiteral("Nuova Non Conformità"), contenuto);
    btnNuovaNonConformita->setObjectName(QStringLiteral("btnNuovaNonConformita"));
    auto* riga = new QHBoxLayout;
    riga->addWidget(btnNuovaNonConformita);
    riga->addStretch(1);
    colonna->addLayout(riga);
    gridNonConformita =
        qp::griglia(contenuto, "gridNonConformita", &dati_.nonConformita, qp::colonneNonConformita(), true);
    colonna->addWidget(gridNonConformita, 1);
    connect(btnNuovaNonConformita, &QPushButton::clicked, this,
            [this] { ospite_.eseguiProtetto([this] { NuovaNonConformita(); }); });
    connect(gridNonConformita->vista(), &QTreeView::doubleClicked, this, [this](const QModelIndex& indice) {
        // The view's index is turned into a row of the row set here, because apriNonConformita
        // looks the row up in dati_.nonConformita.
        const int riga = gridNonConformita->rigaSorgente(indice);
        ospite_.eseguiProtetto([this, riga] { apriNonConformita(riga); });
    });
    return qp::riquadro(this, "gbNonConformita", "Non Conformità", contenuto);
}

QWidget* TFrameQualitaFornitore::creaDocumenti() {
    auto* contenuto = new QWidget(this);
    auto* riga = new QHBoxLayout(contenuto);
    riga->setContentsMargins(0, 0, 0, 0);
    gridDocumenti =
        qp::griglia(contenuto, "gridDocumentazioneQualita", &dati_.documenti, qp::colonneDocumenti(), false);
    // The code is asked of the host when a row is added, not when the grid is built, so new
    // documents take the code of the supplier shown at that moment.
    gridDocumenti->modello()->impostaNuovaRiga(
        [this](RowSet& righe, int r) { qualificazione::valoriNuovoDocumento(righe, r, ospite_.codice()); });
    connect(gridDocumenti->modello(), &KvaRowSetModel::datiModificati, this, [this] { ospite_.avvisaModifica(); });
    navBarDocumenti = new TFrameNavBarGriglia(contenuto);
    navBarDocumenti->setObjectName(QStringLiteral("navBarDocumentazioneQualita"));
    navBarDocumenti->ImpostaGriglia(gridDocumenti);
    navBarDocumenti->ImpostaTitoloStampa(QStringLiteral("Indice Documentazione Qualità"));
    riga->addWidget(gridDocumenti, 1);
    riga->addWidget(navBarDocumenti);
    return qp::riquadro(this, "gbDocumentazioneQualita", "Indice Documentazione Qualità", contenuto);
}

void TFrameQualitaFornitore::collegaTestata() {
    // QComboBox::activated fires on the user's choice and not on setCurrentIndex, so refilling the
    // list does not select a year. The year is read from the item's data before the work starts,
    // since selezionaAnno rebuilds the list.
    connect(comboSelezionaAnno, &QComboBox::activated, this, [this](int indice) {
        const int anno = comboSelezionaAnno->itemData(indice).toInt();
        ospite_.eseguiProtetto([this, anno] { selezionaAnno(anno); });
    });
    connect(editAnno, &QLineEdit::editingFinished, this, [this] { confermaAnno(); });
    connect(comboResponsabile, &QComboBox::activated, this, [this](int indice) {
        impostaTestata(QStringLiteral("responsabile_qualificazione"), comboResponsabile->itemData(indice));
    });
    connect(editDataQualificazione, &KvaEditData::editingFinished, this, [this] { confermaData(); });
    // A date can arrive by typing or by picking; both end in confermaData, which returns early
    // when the day is the one already stored.
    connect(editDataQualificazione, &KvaEditData::dataScelta, this, [this] { confermaData(); });
    connect(comboIter, &QComboBox::activated, this, [this] { confermaIter(); });
    // Picking an entry and leaving the typed text both lead to confermaIter, as the combo is
    // editable.
    connect(comboIter->lineEdit(), &QLineEdit::editingFinished, this, [this] { confermaIter(); });
    connect(btnNuovaQualificazione, &QPushButton::clicked, this,
            [this] { ospite_.eseguiProtetto([this] { NuovaQualificazione(); }); });
}

// Each entry shows the user name, followed by the full name if there is one, and carries the user
// name as data: "u1" with full name "Ufficio Acquisti" reads "u1 - Ufficio Acquisti" and stores
// "u1". The data is what goes into responsabile_qualificazione.
void TFrameQualitaFornitore::riempiResponsabili() {
    responsabili_ = ConnessionePrincipale().query("SELECT nome_utente, nome_completo FROM utenti_software"
                                            " ORDER BY nome_utente");
    const QSignalBlocker blocco(comboResponsabile);
    comboResponsabile->clear();
    // The blank first entry lets the user clear the field, its data being a null value, and is
    // where mostraValutazione falls back when no entry matches.
    comboResponsabile->addItem(QString(), QVariant());
    for (int i = 0; i < responsabili_.rowCount(); ++i) {
        const QString utente = responsabili_.at(i, "nome_utente").asString();
        const QString nome = responsabili_.at(i, "nome_completo").asString();
        comboResponsabile->addItem(nome.isEmpty() ? utente : utente + QStringLiteral(" - ") + nome, utente);
    }
}

// Refilling the combo loses its selection, so the header is shown again from the rows to put the
// responsible person back.
void TFrameQualitaFornitore::ricaricaListe() {
    riempiResponsabili();
    mostraValutazione();
}

// ---- showing ----------------------------------------------------------------------------

void TFrameQualitaFornitore::caricaFornitore(const QString& codice) {
    // Refills dati_ without asking about pending rows, unlike selezionaAnno, so the caller must
    // have settled them before.
    qualificazione::carica(ConnessionePrincipale(), dati_, codice);
    mostra();
}

// Takes the code from the host again and re-reads the years and the trend, which the save may have
// changed. The evaluation rows are not read again: they are the ones just saved, so refreshing
// their display is enough.
void TFrameQualitaFornitore::dopoSalvataggio() {
    Connection& db = ConnessionePrincipale();
    dati_.codice = ospite_.codice();
    dati_.anni = qualificazione::anniValutazione(db, dati_.codice);
    // Replacing the trend rows moves the grid's current row; without the flag, a focused trend
    // grid would take that for a choice of the user and load that year.
    caricando_ = true;
    gridTrend->modello()->sostituisci(qualificazione::leggiTrend(db, dati_.codice));
    caricando_ = false;
    mostraAnni();
    gridValutazione->modello()->rigaCambiata();
    mostraValutazione();
}

void TFrameQualitaFornitore::mostra() {
    caricando_ = true;
    // The row sets were filled behind the models' backs, so each model is told to refresh before
    // anything reads the current row.
    for (KvaGriglia* g : {gridValutazione, gridTrend, gridNonConformita, gridDocumenti}) g->modello()->aggiorna();
    caricando_ = false;
    mostraAnni();
    mostraValutazione();
    aggiornaPulsanti();
}

void TFrameQualitaFornitore::mostraAnni() {
    const QSignalBlocker blocco(comboSelezionaAnno);
    comboSelezionaAnno->clear();
    for (int anno : dati_.anni) comboSelezionaAnno->addItem(QString::number(anno), anno);
    // The newest year when the supplier is read; the shown one afterwards.
    const int i = comboSelezionaAnno->findData(dati_.annoMostrato());
    // If the shown year is not in the list, the last entry is selected. With an empty list count()
    // - 1 gives -1, which means no selection.
    comboSelezionaAnno->setCurrentIndex(i >= 0 ? i : comboSelezionaAnno->count() - 1);
}

// Copies the header values from the rows to the controls. It also serves to undo a rejected input,
// as confermaData does with an invalid date, because the rows still hold the old value.
void TFrameQualitaFornitore::mostraValutazione() {
    const RowSet& v = dati_.valutazione;
    const bool mostrata = dati_.valutazioneMostrata();
    {
        const QSignalBlocker b1(comboResponsabile), b2(comboIter), b3(editAnno), b4(editDataQualificazione);
        const QVariant anno = qualificazione::valoreTestata(v, "anno");
        editAnno->setText(anno.isNull() ? QString() : QString::number(Campo(anno).asInteger()));
        // findData gives -1 for a null or unlisted user, and max turns it into 0, the blank entry.
        // The value in the rows is left as it is.
        comboResponsabile->setCurrentIndex(
            std::max(0, comboResponsabile->findData(
                            Campo(qualificazione::valoreTestata(v, "responsabile_qualificazione")).asString())));
        editDataQualificazione->impostaData(Campo(qualificazione::valoreTestata(v, "data_qualificazione")).asDate());
        comboIter->setEditText(Campo(qualificazione::valoreTestata(v, "iter_qualificazione")).asString());
    }
    // Without an evaluation there are no rows to hold header values, so the fields are disabled;
    // impostaTestata refuses to write in the same case.
    for (QWidget* w : std::initializer_list<QWidget*>{editAnno, comboResponsabile, editDataQualificazione, comboIter})
        w->setEnabled(mostrata);
    mostraCriterio();
}

void TFrameQualitaFornitore::mostraCriterio() {
    const int riga = gridValutazione->rigaCorrente();
    // The grid may have no current row, or a row number past the end of the rows; the memo is then
    // emptied.
    const bool valida = riga >= 0 && riga < dati_.valutazione.rowCount();
    memoCriterio->setPlainText(valida ? dati_.valutazione.at(riga, "criterio_valutazione").asString() : QString());
}

void TFrameQualitaFornitore::aggiornaPulsanti() {
    // The button appears just where the window registry knows the non-conformity window that it
    // opens.
    btnNuovaNonConformita->setVisible(registroFinestre().haFinestra(qualificazione::ClasseNonConformita));
}

// ---- the evaluation -------------------------------------------------------------------

void TFrameQualitaFornitore::impostaTestata(const QString& colonna, const QVariant& valore) {
    if (!dati_.valutazioneMostrata()) return;
    const int corrente = gridValutazione->rigaCorrente();
    if (!qualificazione::impostaTestata(dati_.valutazione, colonna, valore)) return;
    gridValutazione->modello()->rigaCambiata();
    // The row is remembered before the write and set again after the refresh, so that the user
    // stays on the same parameter and its criterion stays in the memo.
    gridValutazione->impostaRigaCorrente(corrente);
    ospite_.avvisaModifica();
}

void TFrameQualitaFornitore::confermaAnno() {
    bool ok = false;
    const int anno = editAnno->text().toInt(&ok);
    if (ok && editAnno->hasAcceptableInput()) {
        impostaTestata(QStringLiteral("anno"), anno);
    } else {
        // Not a year: the rows keep theirs.
        mostraValutazione();
    }
}

void TFrameQualitaFornitore::confermaData() {
    // An emptied field is a valid input and clears the date, so it must be told apart from an
    // invalid one, which restores the stored value.
    if (editDataQualificazione->vuota()) {
        impostaTestata(QStringLiteral("data_qualificazione"), QVariant());
        return;
    }
    const QDate data = editDataQualificazione->data();
    if (!data.isValid()) {
        mostraValutazione();
        return;
    }
    // The time of day the evaluation was stamped with stays.
    const QDateTime prima = Campo(qualificazione::valoreTestata(dati_.valutazione, "data_qualificazione"))
                                .asDateTime();
    if (prima.isValid() && prima.date() == data) return;
    // A stamp of the 5th at 14:30 moved to the 6th becomes the 6th at 14:30; with no earlier date
    // the time is 00:00.
    impostaTestata(QStringLiteral("data_qualificazione"),
                   QDateTime(data, prima.isValid() ? prima.time() : QTime(0, 0)));
}

void TFrameQualitaFornitore::confermaIter() {
    const QString testo = comboIter->currentText().trimmed();
    // Blank text is stored as null: "  " clears the field, while " abc " is stored as "abc".
    impostaTestata(QStringLiteral("iter_qualificazione"), testo.isEmpty() ? QVariant() : QVariant(testo));
}

// Must run before the evaluation rows are replaced, because replacing them loses what is pending.
// Yes writes the rows at once, outside the window's save; any other answer cancels them. It
// returns normally when the rows may be replaced and throws when they may not.
void TFrameQualitaFornitore::lasciaAnnoMostrato() {
    if (!dati_.valutazione.hasPendingUpdates()) return;
    const int risposta = Dlg::MessaggioDlg(qualificazione::DomandaCambioAnno, Dlg::TipoConferma, Dlg::Si | Dlg::No);
    if (risposta == Dlg::EsitoSi) {
        try {
            qualificazione::scriviValutazione(ConnessionePrincipale(), dati_.valutazione, ospite_.codice());
        } catch (const EKvaError&) {
            // The changes stay pending, and so does the year they belong to.
            mostraAnni();
            // Rethrown so that selezionaAnno and NuovaQualificazione stop before they replace the
            // rows. mostraAnni has already put the combo back from the year the user picked.
            throw;
        }
        return;
    }
    dati_.valutazione.cancelUpdates();
}

// Both the year combo and the trend grid end here. Choosing the year already shown also reads it
// again, after the same question about pending rows.
void TFrameQualitaFornitore::selezionaAnno(int anno) {
    lasciaAnnoMostrato();
    Connection& db = ConnessionePrincipale();
    const QString codice = ospite_.codice();
    gridValutazione->modello()->sostituisci(qualificazione::leggiValutazione(db, codice, anno));
    // The years and the trend as stored now (the answer may have written a year).
    dati_.anni = qualificazione::anniValutazione(db, codice);
    caricando_ = true;
    gridTrend->modello()->sostituisci(qualificazione::leggiTrend(db, codice));
    caricando_ = false;
    mostraAnni();
    mostraValutazione();
}

// The row comes from a grid signal and can be -1 when there is no current row, so it is checked
// against the trend.
void TFrameQualitaFornitore::mostraAnnoTrend(int riga) {
    if (riga < 0 || riga >= dati_.trend.rowCount()) return;
    selezionaAnno(dati_.trend.at(riga, "anno").asInteger());
}

void TFrameQualitaFornitore::NuovaQualificazione() {
    Connection& db = ConnessionePrincipale();
    const QString codice = ospite_.codice();
    // The year and the stamp come from one reading of the database connection's clock, so they
    // agree with each other even at the turn of the year.
    const QDateTime adesso = db.adesso();
    const int anno = adesso.date().year();
    // Stored already, or made here and not saved yet.
    if (dati_.annoMostrato() == anno || qualificazione::annoValutato(db, codice, anno)) {
        Dlg::MessaggioDlg(qualificazione::MessaggioGiaInserita, Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    // Asked after the check above, so a refused request leaves the pending rows alone.
    lasciaAnnoMostrato();
    gridValutazione->modello()->sostituisci(qualificazione::nuovaValutazione(db, codice, anno, adesso));
    // With no parameters the new evaluation has no rows, and -1 leaves the grid without a current
    // row.
    gridValutazione->impostaRigaCorrente(dati_.valutazione.rowCount() > 0 ? 0 : -1);
    mostraValutazione();
    // The new rows are not written here: they wait for the window's save, or for a Yes in
    // lasciaAnnoMostrato. The host is told only if there is something pending.
    if (dati_.valutazione.hasPendingUpdates()) ospite_.avvisaModifica();
}

// ---- non-conformities ---------------------------------------------------------------------

QWidget* TFrameQualitaFornitore::finestraNonConformita() {
    // Owned by the supplier window, and shown by it when it does not show itself.
    return registroFinestre().apri(qualificazione::ClasseNonConformita, window(), Apertura::B);
}

// Opens the window for an insertion first, then hands it the supplier and the time of detection.
void TFrameQualitaFornitore::NuovaNonConformita() {
    auto* f = qobject_cast<TFormGestione*>(finestraNonConformita());
    if (!f) return;
    f->ApriPerInserimento({QString()});
    const QVariantMap valori{{QStringLiteral("codice_soggetto"), ospite_.codice()},
                             {QStringLiteral("data_ora_rilevazione"), ConnessionePrincipale().adesso()}};
    // Called by name, so this page needs no header of that window; the method must be known to
    // Qt's meta-object system and take one QVariantMap. The direct connection runs it before this
    // call returns.
    QMetaObject::invokeMethod(f, qualificazione::MetodoAccodaNonConformita, Qt::DirectConnection,
                              Q_ARG(QVariantMap, valori));
}

void TFrameQualitaFornitore::apriNonConformita(int riga) {
    if (riga < 0 || riga >= dati_.nonConformita.rowCount()) return;
    // The number is read into a local value before the other window is opened, so nothing that
    // happens while it opens can change which one is shown.
    const QVariant rnc = dati_.nonConformita.value(riga, "id_rnc");
    if (auto* f = qobject_cast<TFormGestione*>(finestraNonConformita())) f->ApriPerModifica({rnc});
}

// ---- saving and printing -------------------------------------------------------------------

void TFrameQualitaFornitore::aggiungiParti(gestione::SalvataggioGestione& salvataggio) {
    salvataggio.aggiungi(qualificazione::parteValutazione(&dati_.valutazione));
    salvataggio.aggiungi(qualificazione::parteDocumenti(&dati_.documenti));
}

// Prints from the rows in memory, so values edited but not yet saved are included.
void TFrameQualitaFornitore::StampaVerbale(TFormKanvatra& finestra, const QString& tipo, const QString& fornitore,
                                           const QByteArray& logo) {
    stampa_ = qualificazione::righeStampa(dati_.valutazione);
    // The report is given the address of stampa_, which is a member so that the rows outlive this
    // call.
    report_.ImpostaDataset(QStringLiteral("frxDBValutazione"), &stampa_);
    report_.ImpostaVariabile(QStringLiteral("Tipo"), tipo);
    report_.ImpostaVariabile(QStringLiteral("Fornitore"), fornitore);
    report_.ImpostaVariabile(QStringLiteral("LogoAzienda"), logo);
    // Painting of the grid resumes when this object goes out of scope, also if StampaReport
    // throws.
    const qp::Congelamento congelata(gridValutazione);
    finestra.StampaReport(&report_, QStringLiteral("valutazione_fornitore.fr3"), true, false);
}
