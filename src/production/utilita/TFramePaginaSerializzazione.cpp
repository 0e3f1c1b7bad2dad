/*
 * Guides the conversion of an article to a serialized class in fixed steps: choose, verify,
 * transform. Verification checks the stock; if it is not zero the page offers the article window,
 * otherwise it shows the panel with the new class and label quantity. Both combos start with a
 * blank item, so combo index n stands for row n - 1 of candidati_ or classi_, and each combo must
 * be refilled or cleared together with its row set. Changing the article hides the panel, which
 * forces a new verification.
 */
#include "production/utilita/TFramePaginaSerializzazione.h"
#include "core/controlli/TendinaColonne.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "production/utilita/UtilitaDistinte.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

// Registry key shared by verifica(), which tests for the window, and apriArticoli(), which opens
// it.
const QString ClasseArticoliSerializzazione = QStringLiteral("TFormArticoli");

// Brings the article window's stock panel to the front, wherever it sits.
void mostraMagazzinoSerializzazione(QWidget* finestra) {
    // findChildren searches the whole widget tree, so nested tab widgets are found too. A page
    // matches by object name or by caption, and the first match ends the search; without one the
    // window stays as it is.
    for (QTabWidget* schede : finestra->findChildren<QTabWidget*>()) {
        for (int i = 0; i < schede->count(); ++i) {
            if (schede->widget(i)->objectName() == "dpMagazzino" || schede->tabText(i) == "Magazzino") {
                schede->setCurrentIndex(i);
                return;
            }
        }
    }
}

}  // namespace

// creaPannello() has to run before the connections, since it creates
// ComboClassiArticoloSerializzate and BtnTraformaArticolo.
TFramePaginaSerializzazione::TFramePaginaSerializzazione(QWidget* parent) : PaginaUtilita(parent) {
    setObjectName("PageDaNonSerializzatoInSerializzato");
    auto* v = new QVBoxLayout(this);
    auto* scelta = new QHBoxLayout;
    ComboArticoli = new QComboBox(this);
    ComboArticoli->setObjectName("ComboArticoli");
    ComboArticoli->setMinimumWidth(180);
    lblDescrizioneArticolo = new QLabel(this);
    lblDescrizioneArticolo->setObjectName("lblDescrizioneArticolo");
    btnVerifica = new QPushButton("Verifica Articolo", this);
    btnVerifica->setObjectName("btnVerifica");
    BtnApriArticoli = new QPushButton("Apri Form Articoli", this);
    BtnApriArticoli->setObjectName("BtnApriArticoli");
    BtnApriArticoli->setVisible(false);
    scelta->addWidget(new QLabel("Seleziona articolo da trasformare", this));
    scelta->addWidget(ComboArticoli);
    scelta->addWidget(lblDescrizioneArticolo, 1);
    scelta->addWidget(btnVerifica);
    scelta->addWidget(BtnApriArticoli);
    v->addLayout(scelta);
    v->addWidget(creaPannello());
    v->addStretch(1);
    connect(ComboArticoli, &QComboBox::currentIndexChanged, this, [this] { sceltaArticolo(); });
    connect(ComboClassiArticoloSerializzate, &QComboBox::currentIndexChanged, this, [this] {
        // Index 3 stands for row 2. The blank item gives -1 and a cleared combo -2, and both bring
        // back the prompt text instead of reading a row.
        const int r = ComboClassiArticoloSerializzate->currentIndex() - 1;
        lblNuovaClasse->setText(r >= 0 && r < classi_.rowCount() ? classi_.at(r, "descrizione").asString()
                                                                 : TestoSelezionaClasse);
    });
    collega(btnVerifica, [this] { verifica(); });
    collega(BtnTraformaArticolo, [this] { trasforma(); });
    collega(BtnApriArticoli, [this] { apriArticoli(); });
}

QWidget* TFramePaginaSerializzazione::creaPannello() {
    pnlConversione = new QGroupBox(this);
    pnlConversione->setObjectName("pnlConversione");
    // The panel starts hidden, and a successful verifica() is what shows it, so the transform
    // button inside cannot be clicked earlier.
    pnlConversione->setVisible(false);
    auto* f = new QFormLayout(pnlConversione);
    lblClasseDaSostituire = new QLabel(pnlConversione);
    lblClasseDaSostituire->setObjectName("lblClasseDaSostituire");
    ComboClassiArticoloSerializzate = new QComboBox(pnlConversione);
    ComboClassiArticoloSerializzate->setObjectName("ComboClassiArticoloSerializzate");
    lblNuovaClasse = new QLabel(TestoSelezionaClasse, pnlConversione);
    lblNuovaClasse->setObjectName("lblNuovaClasse");
    lblNotaTracciabilita = new QLabel(pnlConversione);
    lblNotaTracciabilita->setObjectName("lblNotaTracciabilita");
    editQuantitaEtichetta = new QSpinBox(pnlConversione);
    editQuantitaEtichetta->setObjectName("editQuantitaEtichetta");
    // A label quantity is at least 1; QSpinBox also forces values set from code into this range.
    editQuantitaEtichetta->setRange(1, 1000000);
    ckTracciabile = new QCheckBox("Tracciabile", pnlConversione);
    ckTracciabile->setObjectName("ckTracciabile");
    BtnTraformaArticolo = new QPushButton("Trasforma Articolo", pnlConversione);
    BtnTraformaArticolo->setObjectName("BtnTraformaArticolo");
    f->addRow("Classe articolo da sostituire", lblClasseDaSostituire);
    f->addRow("Nuova classe articolo", ComboClassiArticoloSerializzate);
    f->addRow(QString(), lblNuovaClasse);
    f->addRow(QString(), lblNotaTracciabilita);
    f->addRow("Quantità per etichetta ", editQuantitaEtichetta);
    f->addRow(QString(), ckTracciabile);
    f->addRow(QString(), BtnTraformaArticolo);
    return pnlConversione;
}

// Reloading the candidates also resets the choice and hides the panel, because caricaCandidati()
// ends with sceltaArticolo().
void TFramePaginaSerializzazione::Entra() {
    caricaCandidati();
    lblNuovaClasse->setText(TestoSelezionaClasse);
}

// Releases both row sets and empties their combos when the page is left. Entra() reloads the
// articles, while the classes come back with the next successful verification.
void TFramePaginaSerializzazione::Lascia() {
    candidati_ = RowSet();
    classi_ = RowSet();
    for (QComboBox* c : {ComboArticoli, ComboClassiArticoloSerializzate}) {
        // Keeps clear() from running the index handlers during the clean-up; the blocker lasts for
        // one pass of the loop.
        QSignalBlocker blocco(c);
        c->clear();
    }
}

void TFramePaginaSerializzazione::caricaCandidati() {
    candidati_ = utilita::candidatiSerializzazione(ConnessionePrincipale());
    {
        // Adding the first item to an empty combo changes its index, which would run
        // sceltaArticolo() in the middle of the fill. The inner braces end the blocking before the
        // single explicit call below.
        QSignalBlocker blocco(ComboArticoli);
        ComboArticoli->clear();
        ComboArticoli->addItem(QString());
        for (int r = 0; r < candidati_.rowCount(); ++r)
            ComboArticoli->addItem(candidati_.at(r, "codice_articolo").asString());
    }
    sceltaArticolo();
}

// Translates the combo position into a row of candidati_, or -1 if there is none. Index 1 gives
// row 0, while the blank item and a cleared combo both give -1, so callers need to test just for a
// negative value.
int TFramePaginaSerializzazione::rigaCandidato() const {
    const int r = ComboArticoli->currentIndex() - 1;
    return r >= 0 && r < candidati_.rowCount() ? r : -1;
}

void TFramePaginaSerializzazione::sceltaArticolo() {
    // Whatever was verified belonged to the previous article, so the panel and the button are
    // hidden before the new description is shown.
    pnlConversione->setVisible(false);
    BtnApriArticoli->setVisible(false);
    const int r = rigaCandidato();
    lblDescrizioneArticolo->setText(r < 0 ? QString() : candidati_.at(r, "descrizione_articolo").asString());
}

void TFramePaginaSerializzazione::verifica() {
    const int r = rigaCandidato();
    if (r < 0) throw EKvaValidation("Selezionare l'articolo da trasformare");
    Connection& db = ConnessionePrincipale();
    const utilita::GiacenzaRevisione g = utilita::verificaGiacenze(db, candidati_.at(r, "codice_articolo").asString());
    // With stock left the method stops before loading the classes. It hides a panel left from an
    // earlier check and offers the article window if one is registered, so the user can look at
    // the stock.
    if (!g.zero) {
        pnlConversione->setVisible(false);
        BtnApriArticoli->setVisible(registroFinestre().haFinestra(ClasseArticoliSerializzazione));
        Dlg::MessaggioDlg(utilita::testoGiacenza(g), Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    // The row set is replaced before the combo is filled, so the positions in the two match again
    // when signals resume.
    classi_ = utilita::classiSerializzate(db);
    {
        QSignalBlocker blocco(ComboClassiArticoloSerializzate);
        ComboClassiArticoloSerializzate->clear();
        ComboClassiArticoloSerializzate->addItem(QString());
        for (int i = 0; i < classi_.rowCount(); ++i)
            ComboClassiArticoloSerializzate->addItem(classi_.at(i, "codice_classe_articolo").asString());
        tendinaColonne::Riempi(ComboClassiArticoloSerializzate, classi_, 1,
                               {{"codice_classe_articolo", "Codice Classe"},
                                {"nome_classe_articolo", "Nome Classe"},
                                {"genera_sn", "Genera sn"},
                                {"genera_distinta", "Genera Distinta"}});
    }
    // The handler that normally updates this label was blocked during the fill, so the prompt is
    // restored by hand.
    lblNuovaClasse->setText(TestoSelezionaClasse);
    lblNotaTracciabilita->setText(utilita::notaTracciabilita(candidati_.at(r, "tracciabile").asBoolean()));
    // In this row set descrizione is the text shown for the present class; the article's own text
    // is descrizione_articolo.
    lblClasseDaSostituire->setText(candidati_.at(r, "descrizione").asString());
    // A stored quantity of 0 becomes 1, while 250 stays 250.
    editQuantitaEtichetta->setValue(std::max(1, candidati_.at(r, "quantita_etichetta").asInteger()));
    pnlConversione->setVisible(true);
    BtnApriArticoli->setVisible(false);
}

void TFramePaginaSerializzazione::trasforma() {
    const int r = rigaCandidato();
    const int k = ComboClassiArticoloSerializzate->currentIndex() - 1;
    // Article and class are both checked before any database work. The upper bound on k also
    // covers a class list that has been emptied.
    if (r < 0) throw EKvaValidation("Selezionare l'articolo da trasformare");
    if (k < 0 || k >= classi_.rowCount()) throw EKvaValidation(TestoSelezionaClasse);
    Connection& db = ConnessionePrincipale();
    // The main data module may not exist or may have no connected user; then the name of the
    // database session's user is passed instead.
    QString utente = MDPrincipale ? MDPrincipale->UtenteConnesso : QString();
    if (utente.isEmpty()) utente = db.scalar<QString>("SELECT session_user::text");
    utilita::trasformaArticolo(db, candidati_.at(r, "codice_articolo").asString(),
                               classi_.at(k, "codice_classe_articolo").asString(), utente,
                               editQuantitaEtichetta->value());
    Dlg::MessaggioDlg("Conversione avvenuta con successo", Dlg::TipoInformazione, Dlg::Ok);
    // The class list served this one conversion, so rows and combo are emptied together. The
    // signals are blocked, which is why the label is reset explicitly afterwards.
    classi_ = RowSet();
    {
        QSignalBlocker blocco(ComboClassiArticoloSerializzate);
        ComboClassiArticoloSerializzate->clear();
    }
    lblNuovaClasse->setText(TestoSelezionaClasse);
    // Reads the candidates again so the list reflects the conversion, and returns to the blank
    // item, which hides the panel.
    caricaCandidati();
}

void TFramePaginaSerializzazione::apriArticoli() {
    const int r = rigaCandidato();
    if (r < 0) return;
    auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri(ClasseArticoliSerializzazione, window()));
    // Covers both a window that was not opened and one of another type.
    if (!f) return;
    // The article is loaded first, and then its stock tab is brought to the front, so that tab is
    // what the user sees last.
    f->ApriPerModifica({candidati_.at(r, "codice_articolo").asString()});
    mostraMagazzinoSerializzazione(f);
}
