// The article window's revisions: the revision header of the "Distinta Base"
// page, creating, deleting and importing revisions, the tree's display modes
// and the where-used window. The rules are in RevisioniArticolo.h; the BOM
// frame of production is reached by name (its operations are Q_INVOKABLE).
#include "core/FrameGestione.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/PannelloAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "masterdata/articoli/Articoli.h"
#include "masterdata/articoli/RevisioniArticolo.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFormControlloRevisione.h"
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace Dlg = KvaMessageDialog;

namespace {

// Name under which the import dialog is asked of the window registry. ImportaDistintaBase stops
// without a message when the registry's answer is not a QDialog.
const QString ClasseImportDistinta = QStringLiteral("TFormImportDistinta");
// The position in this list is the display mode that VisualizzazioneCambiata tests: 0 opens the
// tree to level 1, 1 passes level 0, 2 loads it read only and expands it whole. A reordered list
// needs those tests changed with it.
const QStringList VociVisualizzazione{" 1° livello", "Ciclo di Lavoro", "Esploso (Impossibile Effettuare Modifiche)"};

void messaggioSempliceRevisioni(const QString& testo) {
    Dlg::MostraMessaggio(testo, QCoreApplication::applicationName(), -1, Dlg::Ok, false, {});
}

// Just the EsitoSi outcome counts as consent. Any other outcome is a refusal, so callers that
// return on false leave the data untouched.
bool confermaRevisioni(const QString& testo, int tipo) {
    return Dlg::MessaggioDlg(testo, tipo, Dlg::Si | Dlg::No) == Dlg::EsitoSi;
}

// NoFocus also takes the field out of the tab order. These fields have no binding in
// legamiRevisione_: code fills them with setText, so they can never write back to a row.
QLineEdit* campoSolaLetturaRevisione(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    Stili::applica(e, "StileControlliReadOnly");
    return e;
}

}  // namespace

// ---- building ----------------------------------------------------------------------------------------

void TFormArticoli::creaPaginaRevisione(QWidget* pagina, QBoxLayout* layout) {
    legamiRevisione_ = new LegameCampi(this);
    auto* gruppo = new QGroupBox("Revisione", pagina);
    gruppo->setObjectName("gbRevisioneDistinta");
    auto* g = new QGridLayout(gruppo);
    auto etichetta = [gruppo](const QString& testo, QWidget* campo) {
        auto* l = new QLabel(testo, gruppo);
        l->setBuddy(campo);
        return l;
    };
    editIdDistinta = campoSolaLetturaRevisione(gruppo, "editIdDistinta");
    btnControlloRevisione = new QPushButton("Controllo Revisione", gruppo);
    btnControlloRevisione->setObjectName("btnControlloRevisione");
    auto* data = campoSolaLetturaRevisione(gruppo, "editDataRevisione");
    auto* quantita = new QLineEdit(gruppo);
    quantita->setObjectName("editQtaEtichetta");
    auto* codiceRev = new QLineEdit(gruppo);
    codiceRev->setObjectName("editCodiceRevisione");
    auto* magazzino = new QComboBox(gruppo);
    magazzino->setObjectName("lcMagazzinoRevisione");
    auto* descrMagazzino = campoSolaLetturaRevisione(gruppo, "editDescrizioneMagazzinoRevisione");
    auto* produzione = new QGroupBox("Dati per Produzione", gruppo);
    auto* p = new QHBoxLayout(produzione);
    auto* soglia = new QLineEdit(produzione);
    soglia->setObjectName("editSogliaAllestimento");
    p->addWidget(new QLabel("Soglia allarme Allestimento", produzione));
    p->addWidget(soglia);
    comboVisualizzazione = new QComboBox(gruppo);
    comboVisualizzazione->setObjectName("cbVisualizzazioneDistinta");
    comboVisualizzazione->addItems(VociVisualizzazione);
    btnEliminaRevisione = new QPushButton("Elimina Revisione", gruppo);
    btnEliminaRevisione->setObjectName("btnEliminaRevisione");
    editNoteRevisione = new QTextEdit(gruppo);
    editNoteRevisione->setObjectName("richNoteRevisione");
    editNoteRevisione->setMaximumHeight(70);

    g->addWidget(etichetta("N°", editIdDistinta), 0, 0);
    g->addWidget(editIdDistinta, 0, 1);
    g->addWidget(btnControlloRevisione, 0, 2);
    g->addWidget(etichetta("Data Revisione", data), 0, 3);
    g->addWidget(data, 0, 4);
    auto* lQuantita = etichetta("Qtà Etichetta", quantita);
    g->addWidget(lQuantita, 1, 0);
    g->addWidget(quantita, 1, 1);
    auto* lCodice = etichetta("Codice Revisione", codiceRev);
    g->addWidget(lCodice, 1, 3);
    g->addWidget(codiceRev, 1, 4);
    auto* lMagazzino = etichetta("Magazzino Stoccaggio di Default", magazzino);
    g->addWidget(lMagazzino, 2, 0);
    g->addWidget(magazzino, 2, 1);
    g->addWidget(descrMagazzino, 2, 2, 1, 3);
    g->addWidget(produzione, 3, 0, 1, 5);
    g->addWidget(etichetta("Note Revisione", editNoteRevisione), 0, 5);
    g->addWidget(editNoteRevisione, 1, 5, 3, 1);
    g->addWidget(etichetta("Visualizzazione Albero Distinta", comboVisualizzazione), 4, 0);
    g->addWidget(comboVisualizzazione, 4, 1, 1, 2);
    g->addWidget(btnEliminaRevisione, 4, 4);
    g->setColumnStretch(5, 1);
    layout->addWidget(gruppo);

    frameAllegatiDistinta =
        pannelloAllegati::CreaFrame(pagina, "allegati_x_distinta_base", "id_distinta", "frameAllegatiDistinta");
    // CreaFrame may give no frame. The page then goes without the attachments group, and
    // mostraRevisioneSelezionata tests the pointer again before using it.
    if (frameAllegatiDistinta) {
        auto* allegati = new QGroupBox("Allegati per Distinta", pagina);
        allegati->setObjectName("gbAllegatiDistinta");
        auto* la = new QVBoxLayout(allegati);
        la->setContentsMargins(2, 2, 2, 2);
        frameAllegatiDistinta->setMaximumHeight(150);
        la->addWidget(frameAllegatiDistinta);
        layout->addWidget(allegati);
    }

    // The bindings name columns only. The row they work on is given later by
    // mostraRevisioneSelezionata, each time the selected revision changes.
    legamiRevisione_->decimale(quantita, "quantita_etichetta", {}, lQuantita).larghezzaCaratteri(6);
    legamiRevisione_->testo(codiceRev, "codice_revisione", lCodice).larghezzaCaratteri(12);
    legamiRevisione_->lookup(magazzino, "codice_magazzino", magazzini_, lMagazzino).larghezzaCaratteri(11);
    legamiRevisione_->decimale(soglia, "soglia_allarme_allestimento", {}).larghezzaCaratteri(10);
    // Filling the fields during a load must not count as an edit, or opening an article would
    // leave it marked as modified.
    connect(legamiRevisione_, &LegameCampi::modificato, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });
    connect(magazzino, &QComboBox::currentIndexChanged, this,
            [this, magazzino, descrMagazzino] { descrMagazzino->setText(descrizioneDi(magazzino)); });
    descrizione(magazzino, descrMagazzino, magazzini_, "nome_magazzino");
    CollegaRichEdit(editNoteRevisione);
    // The notes are not bound through legamiRevisione_: this handler writes them to the row
    // itself. Text that is blank once trimmed is stored as null, because toHtml returns markup
    // even for an empty document; typing three spaces therefore stores null, not HTML.
    connect(editNoteRevisione, &QTextEdit::textChanged, this, [this] {
        const int riga = comboRevisioni->currentIndex();
        // With no revision the combo index is -1, and while the list is being refilled it may lie
        // past the rows; neither has a row to write to.
        if (caricamento_ || legamiRevisione_->caricando() || riga < 0 || riga >= revisioni_.rowCount()) return;
        const bool vuoto = editNoteRevisione->toPlainText().trimmed().isEmpty();
        revisioni_.setValue(riga, "note_revisione", vuoto ? QVariant() : QVariant(editNoteRevisione->toHtml()));
        ImpostaDatiModificati();
    });

    // Turns a member function into a slot that runs it inside eseguiProtetto. The slot takes no
    // arguments, so the bool of a click and the int of an index change are dropped, and the
    // methods read the combos themselves.
    auto protetto = [this](void (TFormArticoli::*metodo)()) {
        return [this, metodo] { eseguiProtetto([this, metodo] { (this->*metodo)(); }); };
    };
    connect(actNuovaRevisione, &QAction::triggered, this, protetto(&TFormArticoli::NuovaRevisioneClick));
    connect(actImportaDistintaBase, &QAction::triggered, this, protetto(&TFormArticoli::ImportaDistintaBase));
    connect(btnEliminaRevisione, &QPushButton::clicked, this, protetto(&TFormArticoli::EliminaRevisione));
    connect(btnControlloRevisione, &QPushButton::clicked, this,
            protetto(&TFormArticoli::ControllaRevisioneSelezionata));
    // The signal comes for index changes made by code as well as by the user. RevisioneSelezionata
    // tests caricamento_ for that reason, and code that resets a combo here blocks its signals.
    connect(comboRevisioni, &QComboBox::currentIndexChanged, this, protetto(&TFormArticoli::RevisioneSelezionata));
    connect(comboVisualizzazione, &QComboBox::currentIndexChanged, this,
            protetto(&TFormArticoli::VisualizzazioneCambiata));
    Salvataggio().aggiungi(parteRevisioni());
}

// Edits of the header fields stay in revisioni_ until this part is run by a save. Creating,
// deleting and importing a revision do not pass through it: they work on the connection at once
// and then read the list again.
gestione::ParteSalvataggio TFormArticoli::parteRevisioni() {
    // Replaces the placeholder of the same name, in its place among the parts.
    return gestione::parteRowSet(QStringLiteral("revisioni"), &revisioni_, revisioni::sqlRevisioni());
}

// ---- showing ---------------------------------------------------------------------------------------------

int TFormArticoli::revisioneSelezionata() const {
    // The combo index is used directly as the row number in revisioni_, so the two must keep the
    // same order and length. The result -1 means no revision; 0 is a real one, the number of an
    // article's first revision.
    const int riga = comboRevisioni->currentIndex();
    if (riga < 0 || riga >= revisioni_.rowCount()) return -1;
    return revisioni_.at(riga, "revisione_articolo").asInteger();
}

// Fills the header from the row at the combo's index and leaves the tree alone:
// caricaDistintaSelezionata does that part, and callers run both. Without a selected row the
// fields are emptied and the two buttons disabled.
void TFormArticoli::mostraRevisioneSelezionata() {
    if (!legamiRevisione_) return;
    const int riga = comboRevisioni->currentIndex();
    const bool presente = riga >= 0 && riga < revisioni_.rowCount();
    // Without a revision the bindings get a null row set, so the fields have no row to write to.
    // The row is then raised from -1 to 0 just to pass a valid number.
    legamiRevisione_->impostaRowSet(presente ? &revisioni_ : nullptr, std::max(0, riga));
    legamiRevisione_->carica();
    // Without the blocker, setting the text would fire textChanged. RevisioneSelezionata gets here
    // with caricamento_ false, so the handler would write the note back as HTML and mark the
    // article modified merely for being looked at.
    QSignalBlocker blocco(editNoteRevisione);
    const QString note = presente ? revisioni_.at(riga, "note_revisione").asString() : QString();
    // Notes can be plain text or HTML: the textChanged handler stores HTML, while text without
    // markup has to go in as it is to keep its line breaks.
    if (Qt::mightBeRichText(note))
        editNoteRevisione->setHtml(note);
    else
        editNoteRevisione->setPlainText(note);
    editIdDistinta->setText(presente ? revisioni_.at(riga, "id_distinta").asString() : QString());
    const QDateTime data = presente ? revisioni_.at(riga, "data_ora_revisione").asDateTime() : QDateTime();
    // This field has no member of its own and is found by the object name given in
    // creaPaginaRevisione. The two names must stay equal, since the result is used without a null
    // test.
    findChild<QLineEdit*>("editDataRevisione")->setText(data.isValid() ? data.toString("dd/MM/yyyy hh:mm") : QString());
    btnEliminaRevisione->setEnabled(presente);
    btnControlloRevisione->setEnabled(presente);
    // The revision's documents are read only while its page is in front.
    if (frameAllegatiDistinta && presente && tcArticoli->currentWidget() == pagina("Distinta Base"))
        frameAllegatiDistinta->CaricaAllegati(revisioni_.at(riga, "id_distinta").asString());
}

// Asks the frame by property first. A frame that does not have the property gives an invalid
// QVariant, and the question then goes to the FrameGestione interface. With no frame, or one
// offering neither, the answer is false.
bool TFormArticoli::distintaModificata() const {
    if (!frameDistintaBase) return false;
    const QVariant v = frameDistintaBase->property("DistintaModificata");
    if (v.isValid()) return v.toBool();
    const auto* frame = dynamic_cast<const FrameGestione*>(frameDistintaBase);
    return frame && frame->modificato();
}

// Loads the tree for the selected revision, replacing what the frame shows. Unsaved changes in the
// tree have to be dealt with before the call, as RevisioneSelezionata does.
void TFormArticoli::caricaDistintaSelezionata(bool solaLettura) {
    if (!frameDistintaBase || codiceArticolo().isEmpty()) return;
    const int revisione = revisioneSelezionata();
    if (revisione < 0) {
        QMetaObject::invokeMethod(frameDistintaBase, "ImpostaDistinta", Q_ARG(int, 0), Q_ARG(QString, codiceArticolo()),
                                  Q_ARG(int, -1));
        return;
    }
    // invokeMethod returns false when the frame has no invokable with this name and exactly these
    // argument types. A changed signature in the frame would thus raise no compile error here but
    // lead to the fallback below.
    if (QMetaObject::invokeMethod(frameDistintaBase, "CaricaDistinta", Q_ARG(QString, codiceArticolo()),
                                  Q_ARG(int, revisione), Q_ARG(bool, solaLettura)))
        return;
    // A frame without the operation by name still loads through the form protocol.
    if (auto* frame = dynamic_cast<FrameGestione*>(frameDistintaBase))
        frame->caricaPer({{"codice_articolo", codiceArticolo()}, {"revisione_articolo", revisione}});
}

// ---- events ------------------------------------------------------------------------------------------------

void TFormArticoli::RevisioneSelezionata() {
    if (caricamento_) return;
    // The question comes before anything is loaded, while the frame still holds the revision being
    // left. If it is refused, the load below replaces the changed tree.
    if (distintaModificata() && confermaRevisioni(revisioni::TestoDistintaModificata, Dlg::TipoAttenzione))
        QMetaObject::invokeMethod(frameDistintaBase, "SalvaDistinta");
    mostraRevisioneSelezionata();
    caricaDistintaSelezionata(false);
    {
        // A new revision starts in mode 0. The signals are blocked because VisualizzazioneCambiata
        // would otherwise load the tree a second time; visualizzazione_ must then be set by hand
        // to agree with the combo.
        QSignalBlocker blocco(comboVisualizzazione);
        comboVisualizzazione->setCurrentIndex(0);
        visualizzazione_ = 0;
    }
}

// When this runs the combo already shows the new mode, while visualizzazione_ still holds the last
// accepted one. That difference is what lets a cancelled change be undone.
void TFormArticoli::VisualizzazioneCambiata() {
    const int modo = comboVisualizzazione->currentIndex();
    if (DatiModificati()) {
        const int r = Dlg::MessaggioDlg("Salvare le modifiche effettuate?", Dlg::TipoConferma,
                                        Dlg::Si | Dlg::No | Dlg::Annulla);
        // Cancel, or any outcome other than yes and no, puts the old mode back: from 0 to 2 and
        // then cancel shows 0 again. Blocked signals keep this method from being entered again.
        if (r != Dlg::EsitoSi && r != Dlg::EsitoNo) {
            QSignalBlocker blocco(comboVisualizzazione);
            comboVisualizzazione->setCurrentIndex(visualizzazione_);
            return;
        }
        if (r == Dlg::EsitoSi) salvaDati();
    }
    visualizzazione_ = modo;
    // Each change of mode loads the tree again, so leaving mode 2 also ends its read-only state.
    caricaDistintaSelezionata(modo == 2);
    if (!frameDistintaBase) return;
    if (modo == 2) {
        if (auto* albero = frameDistintaBase->findChild<QWidget*>("tlDistintaBase"))
            QMetaObject::invokeMethod(albero, "expandAll");
        return;
    }
    QMetaObject::invokeMethod(frameDistintaBase, "EspandiFinoALivello", Q_ARG(int, modo == 0 ? 1 : 0));
}

// Passing false opens the window even when both lists are empty, as the user asked for it.
// NuovaRevisioneClick passes true.
void TFormArticoli::ControllaRevisioneSelezionata() {
    const int revisione = revisioneSelezionata();
    if (revisione < 0) return;
    ControlloRevisioniContenute::ControllaRevisione(codiceArticolo(), revisione, false);
}

// ---- creating, deleting, importing ---------------------------------------------------------------------

bool TFormArticoli::EsisteDistintaArticolo(const QString& CodiceArticolo) {
    return articoli::EsisteDistintaArticolo(ConnessionePrincipale(), CodiceArticolo);
}

void TFormArticoli::NuovaRevisioneClick() {
    if (!confermaRevisioni(revisioni::TestoConfermaNuova, Dlg::TipoConferma)) return;
    creazioneRevisione_ = true;
    // The destructor lowers the flag on every way out, including an exception thrown by salvaDati
    // or by the creation.
    struct Fine {
        TFormArticoli* f;
        ~Fine() { f->creazioneRevisione_ = false; }
    } fine{this};
    // The article first (a new one is inserted): its revision refers to it.
    salvaDati();
    NuovaRevisioneArticolo();
    // Looks at the revision just superseded: with 3 as the highest, revision 2 is checked. For a
    // first revision, 0, the result is -1 and there is nothing to check. The window opens only if
    // the older revision is in use somewhere.
    const int precedente = revisioneMassima_ - 1;
    if (precedente >= 0) ControlloRevisioniContenute::ControllaRevisione(codiceArticolo(), precedente, true);
}

void TFormArticoli::NuovaRevisioneArticolo() {
    Connection& db = ConnessionePrincipale();
    const QString codice = codiceArticolo();
    const revisioni::RevisioneCreata nuova =
        revisioni::NuovaRevisioneArticolo(db, codice, articolo_.value(0, "magazzino_destinazione"));
    // Failed categories are reported but do not stop the work: the revision exists, so the list
    // still has to be read again.
    if (!nuova.categorieCreate) Dlg::MessaggioDlg(revisioni::TestoErroreCategorie, Dlg::TipoErrore, Dlg::Ok);
    if (nuova.revisione == 0 && frameDistintaBase)
        QMetaObject::invokeMethod(frameDistintaBase, "ImpostaDistinta", Q_ARG(int, 0), Q_ARG(QString, codice),
                                  Q_ARG(int, 0));
    riposizionaSuUltimaRevisione();
    actNuovaRevisione->setText("Nuova Revisione");
}

// Common last step of creating, deleting and importing. The list comes first because header and
// tree both go by the combo's index. After the last revision is deleted no row is left, so the
// header is emptied and the frame gets revision -1.
void TFormArticoli::riposizionaSuUltimaRevisione() {
    // The list is read again and shows its first row, the newest revision.
    mostraRevisioni();
    mostraRevisioneSelezionata();
    caricaDistintaSelezionata(false);
    {
        QSignalBlocker blocco(comboVisualizzazione);
        comboVisualizzazione->setCurrentIndex(0);
        visualizzazione_ = 0;
    }
    aggiornaVisibilitaPagine();
}

// All questions and checks come before the transaction, so a refusal at any point leaves the
// database as it was. An exception during the deletion skips both the success message and the new
// reading.
void TFormArticoli::EliminaRevisione() {
    if (!confermaRevisioni(revisioni::TestoConfermaEliminazione, Dlg::TipoAttenzione)) return;
    Connection& db = ConnessionePrincipale();
    const QString codice = codiceArticolo();
    const QString motivo = revisioni::motivoNonEliminabile(db, codice, comboRevisioni->currentText());
    if (!motivo.isEmpty()) {
        Dlg::MessaggioDlg(motivo, Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    const int revisione = revisioneSelezionata();
    // The second question is put only when revisioneConCommesse says yes, since && does not
    // evaluate its right side otherwise.
    if (revisioni::revisioneConCommesse(db, codice, revisione) &&
        !confermaRevisioni(revisioni::testoCommesseRevisione(revisione), Dlg::TipoAttenzione))
        return;
    {
        UnitOfWork uow(db);
        revisioni::eliminaRevisione(uow, revisioni_.at(comboRevisioni->currentIndex(), "id_distinta").asInteger());
        uow.commit();
    }
    Dlg::MessaggioDlg(revisioni::TestoRevisioneEliminata, Dlg::TipoInformazione, Dlg::Ok);
    // Edits of the revision just deleted have nothing left to write.
    revisioni_.cancelUpdates();
    riposizionaSuUltimaRevisione();
}

// Imports a chosen bill of materials into the selected revision. The destination is read before
// the dialog opens, and esiste also tells importaDistinta whether the article had a bill of
// materials beforehand.
void TFormArticoli::ImportaDistintaBase() {
    Connection& db = ConnessionePrincipale();
    const QString codice = codiceArticolo();
    const bool esiste = EsisteDistintaArticolo(codice);
    const int riga = comboRevisioni->currentIndex();
    if (esiste) {
        // These warnings do not stop the import; they are shown one after the other, and the
        // question that follows decides.
        if (riga >= 0 && riga < revisioni_.rowCount())
            for (const QString& avviso :
                 revisioni::avvisiImportazione(db, revisioni_.at(riga, "id_distinta").asInteger()))
                Dlg::MessaggioDlg(avviso, Dlg::TipoErrore, Dlg::Ok);
        if (!confermaRevisioni(revisioni::TestoConfermaImportazione, Dlg::TipoAttenzione)) return;
    }
    const int revisione = revisioneSelezionata();
    // The unique_ptr frees the dialog on every return, although it also has this window as parent;
    // without it each import would leave a dialog alive until the window closes.
    std::unique_ptr<QWidget> finestra(registroFinestre().crea(ClasseImportDistinta, this));
    auto* scelta = qobject_cast<QDialog*>(finestra.get());
    if (!scelta) return;
    // The dialog is known only by class name, so data passes through dynamic properties:
    // destination article and revision go in, the chosen id comes out after exec.
    scelta->setProperty(revisioni::ProprietaCodiceDestinazione, codice);
    scelta->setProperty(revisioni::ProprietaRevisioneDestinazione, revisione);
    if (scelta->exec() != QDialog::Accepted) return;
    const int idDistinta = scelta->property(revisioni::ProprietaIdDistintaScelta).toInt();
    try {
        UnitOfWork uow(db);
        // With no revision selected the -1 becomes 0, so the import goes to revision 0. The last
        // argument is true when the article had no bill of materials.
        revisioni::importaDistinta(uow, codice, std::max(0, revisione), idDistinta, !esiste);
        uow.commit();
    } catch (const EKvaError& e) {
        messaggioSempliceRevisioni("Errore import:" + e.messaggio());
        return;
    }
    Dlg::MessaggioDlg(revisioni::TestoImportEffettuato, Dlg::TipoInformazione, Dlg::Ok);
    riposizionaSuUltimaRevisione();
}
