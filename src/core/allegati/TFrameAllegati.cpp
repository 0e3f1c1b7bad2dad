/*
 * Shows the attachments of one host record and runs the operations on them. CaricaElenco reads
 * elenco_ through the allegati functions, and riempiGriglia turns it into tree rows in the same
 * order, so a row number is also an index into elenco_. Adding and editing pass their values
 * through the public fields, which must be set before InserisciAllegatiEsterni or
 * ModificaAllegatiEsterni runs. Files travel over FTP under their document id, and the user's
 * commands end with a reload when they have asked for a change. Inizializza has to come before any
 * of this.
 */
#include "core/allegati/TFrameAllegati.h"
#include "shared_units/KvaUtilsFiles.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/TFormAllegatiEsterni.h"
#include "core/allegati/TFormCollegamentoAdAllegato.h"
#include "core/forms/TFormProgress.h"
#include "db/Errors.h"
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace KvaMessageDialog;

namespace {

// Column positions in the tree. The order must match the header labels and the eight widths set in
// the constructor.
enum Colonna { ColIcona, ColNome, ColTitolo, ColInterno, ColProvenienza, ColIconaStato, ColStato, ColOccupato };

// The progress window is shared; tests and early start-up may run without it.
void progresso(const QString& testo, int posizione) {
    if (FormProgress) FormProgress->Avanza(testo, posizione);
}
void nascondiProgresso() {
    if (FormProgress) FormProgress->Nascondi();
}
// Hides the progress window when the scope ends, whether by a return or by an exception.
struct ProgressoNascosto {
    ~ProgressoNascosto() { nascondiProgresso(); }
};

QString testoErrore(const std::exception& e) {
    // An EKvaError carries its own QString message; for other exceptions the what() text is read
    // as UTF-8.
    if (auto* k = dynamic_cast<const EKvaError*>(&e)) return k->messaggio();
    return QString::fromUtf8(e.what());
}

}  // namespace

TFrameAllegati::TFrameAllegati(QWidget* parent) : QWidget(parent) {
    setObjectName("FrameAllegati");
    barra_ = new QToolBar(this);
    barra_->setObjectName("dxNavBar1");
    barra_->setOrientation(Qt::Vertical);
    barra_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* gruppo = new QLabel("Allegati Esterni", this);
    gruppo->setObjectName("dxNavBar1Group1");

    // azione appends to azioni_, and the connections below pick the actions by position 0 to 4. An
    // action inserted in the middle would shift the later ones onto the wrong slots.
    azione("actLinkAllegato", "Collegamento", {});
    azione("actBrowse", "Sfoglia...", QKeySequence("Ctrl+B"));
    azione("actAddAllegato", "Aggiungi Allegato", QKeySequence("Ctrl+A"));
    azione("actEditAllegato", "Modifica Allegato", QKeySequence("Ctrl+E"));
    azione("actEliminaAllegato", "Elimina Allegato", QKeySequence("Ctrl+D"));
    connect(azioni_[0], &QAction::triggered, this, &TFrameAllegati::collegamento);
    connect(azioni_[1], &QAction::triggered, this, &TFrameAllegati::sfoglia);
    connect(azioni_[2], &QAction::triggered, this, &TFrameAllegati::aggiungiAllegato);
    connect(azioni_[3], &QAction::triggered, this, &TFrameAllegati::modificaAllegato);
    connect(azioni_[4], &QAction::triggered, this, &TFrameAllegati::eliminaAllegato);
    MostraAzioni({"actLinkAllegato", "actBrowse", "actAddAllegato", "actEditAllegato", "actEliminaAllegato"});

    griglia_ = new QTreeWidget(this);
    griglia_->setObjectName("SMDBGrid1");
    griglia_->setRootIsDecorated(false);
    griglia_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    griglia_->setHeaderLabels({"", "Nome File", "Titolo Documento", "", "", "", "Stato", "Impegnato da"});
    const int larghezze[] = {16, 180, 180, 16, 16, 16, 89, 82};
    // The icon columns get 8 extra pixels: 16 becomes 24, while 180 stays 180.
    for (int c = 0; c < 8; ++c) griglia_->setColumnWidth(c, larghezze[c] + (larghezze[c] == 16 ? 8 : 0));
    griglia_->viewport()->setAcceptDrops(true);
    // Drag and drop events reach the viewport rather than the tree itself, so the filter has to
    // sit there; eventFilter compares against this same object.
    griglia_->viewport()->installEventFilter(this);
    connect(griglia_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { apriAllegato(griglia_->indexOfTopLevelItem(item)); });
    // Keeps TitoloDocumento and IdFile in step with the current row. A null item has index -1 and
    // leaves both as they were.
    connect(griglia_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        const int riga = griglia_->indexOfTopLevelItem(item);
        if (riga < 0 || riga >= elenco_.size()) return;
        TitoloDocumento = elenco_[riga].titoloDocumento;
        IdFile = elenco_[riga].idFile;
    });

    auto* lato = new QVBoxLayout;
    lato->addWidget(gruppo);
    lato->addWidget(barra_, 1);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addLayout(lato);
    l->addWidget(griglia_, 1);
}

QAction* TFrameAllegati::azione(const QString& nome, const QString& testo, const QKeySequence& tasti) {
    auto* a = new QAction(testo, this);
    a->setObjectName(nome);
    a->setShortcut(tasti);
    // The shortcuts work only while the focus is inside the frame, so Ctrl+A and the others do not
    // act on the rest of the host window. Adding the action to the frame itself keeps its shortcut
    // alive even when MostraAzioni leaves it off the bar.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    azioni_.append(a);
    return a;
}

void TFrameAllegati::MostraAzioni(const QStringList& nomiAzioni) {
    // clear only takes the actions off the bar; they belong to the frame and can be added again. A
    // name that matches no action is skipped.
    barra_->clear();
    for (const QString& nome : nomiAzioni)
        for (QAction* a : azioni_)
            if (a->objectName() == nome) barra_->addAction(a);
}

void TFrameAllegati::Inizializza(const QString& tabellaLink, const QString& campoChiave,
                                 const QString& campoChiaveSecondaria) {
    tabella_ = {tabellaLink, campoChiave, campoChiaveSecondaria};
    allegati::verifica(tabella_);
    // The settings are copied now: a later change in the data module reaches the frame only
    // through another call to Inizializza.
    ftp_ = {MDPrincipale->FtpHost, MDPrincipale->FtpPorta, MDPrincipale->FtpUtente, MDPrincipale->FtpPassword};
}

void TFrameAllegati::CaricaAllegati(const QString& chiave, const QString& chiaveSecondaria) {
    // chiave_ is left alone too, so a later CaricaElenco still reloads the previous record.
    if (chiave.isEmpty()) return;
    chiave_ = {chiave, chiaveSecondaria};
    CaricaElenco();
}

void TFrameAllegati::MostraAllegatiDi(const QString& chiave) {
    // With an empty key chiave_ still holds the previous record, and disabling the frame is what
    // keeps the user's actions away from it.
    setEnabled(!chiave.isEmpty());
    if (!chiave.isEmpty()) {
        CaricaAllegati(chiave);
        return;
    }
    elenco_.clear();
    griglia_->clear();
}

void TFrameAllegati::CaricaElenco() {
    // Until Inizializza has set a table, a reload does nothing.
    if (tabella_.tabella.isEmpty()) return;
    elenco_ = allegati::caricaElenco(MDPrincipale->DB2, tabella_, chiave_, MDPrincipale->UtenteConnesso);
    riempiGriglia();
}

void TFrameAllegati::riempiGriglia() {
    griglia_->clear();
    QFileIconProvider icone;
    const QStyle* s = style();
    // Rows are created in list order and the tree is not set to sort. Each lookup from a row to
    // elenco_ relies on this, so sorting the tree would pair rows with the wrong documents.
    for (const auto& a : elenco_) {
        auto* item = new QTreeWidgetItem(griglia_);
        item->setIcon(ColIcona, icone.icon(QFileInfo(a.nomeFile)));
        item->setText(ColNome, a.nomeFile);
        item->setText(ColTitolo, a.titoloDocumento);
        item->setIcon(ColInterno, s->standardIcon(a.allegatoInterno ? QStyle::SP_FileIcon : QStyle::SP_DriveNetIcon));
        // 1 draws a down arrow and -1 an up arrow; other values leave the cell without an icon.
        if (a.provenienza == 1) item->setIcon(ColProvenienza, s->standardIcon(QStyle::SP_ArrowDown));
        if (a.provenienza == -1) item->setIcon(ColProvenienza, s->standardIcon(QStyle::SP_ArrowUp));
        if (!a.descrizioneStato.isEmpty())
            item->setIcon(ColIconaStato, s->standardIcon(QStyle::SP_FileDialogInfoView));
        item->setText(ColStato, a.descrizioneStato);
        item->setText(ColOccupato, a.occupatoDa);
        if (a.allegatoInterno && !a.editabile)
            for (int c = 0; c < griglia_->columnCount(); ++c) item->setBackground(c, QColor(192, 192, 192));
    }
    // Making a row current also fires currentItemChanged, so a reload overwrites IdFile and
    // TitoloDocumento with the first row's values. Values meant for an operation must be used
    // before the reload.
    if (!elenco_.isEmpty()) impostaRigaCorrente(0);
}

int TFrameAllegati::rigaCorrente() const {
    return griglia_->indexOfTopLevelItem(griglia_->currentItem());
}

void TFrameAllegati::impostaRigaCorrente(int riga) {
    // A row out of range gives a null item, which leaves no row current.
    griglia_->setCurrentItem(griglia_->topLevelItem(riga));
}

ftp::ClientFtp TFrameAllegati::clientFtp() const {
    return ftp::ClientFtp(ftp_);
}

// The user's own folder: an attachment opened is nobody else's to read, and
// no link left there by another user can redirect the download.
QString TFrameAllegati::cartellaTemporanea() const {
    return KvaUtilsFiles::CartellaPrivata(QStringLiteral("allegati"));
}

// The upload is passed in as a callback because the remote name is the document id, which
// inserisciAllegato supplies when it calls back. An error from the upload or from the database
// ends in the same catch, and the signal is emitted only when neither occurred.
bool TFrameAllegati::InserisciAllegatiEsterni() {
    try {
        allegati::inserisciAllegato(MDPrincipale->DB2,
                                    [this](const QString& file, int id) { InviaFileFTP(file, id); }, tabella_, chiave_,
                                    {NomeFile, TitoloDocumento, Provenienza}, MDPrincipale->UtenteConnesso);
    } catch (const std::exception& e) {
        nascondiProgresso();
        MessaggioDlg("Inserimento File fallito\r" + testoErrore(e), TipoErrore, Ok);
        return false;
    }
    emit OnFileAttached(this);
    return true;
}

void TFrameAllegati::InviaFileFTP(const QString& fileLocale, int idFile) {
    ProgressoNascosto nascondi;
    progresso("Connessione FTP", 0);
    progresso("Invio File", 30);
    // The id alone is the remote name: document 57 is stored as "57", so two documents with the
    // same file name do not collide. ScaricaFile and eliminaAllegato build the name the same way.
    clientFtp().invia(fileLocale, QString::number(idFile));
}

// Works on the fields IdFile and TitoloDocumento, so both must be set first, as modificaAllegato
// does.
void TFrameAllegati::ModificaAllegatiEsterni() {
    try {
        allegati::modificaTitolo(MDPrincipale->DB2, IdFile, TitoloDocumento);
    } catch (const std::exception&) {
        // The title simply stays as it was; the list shows it.
    }
}

void TFrameAllegati::CollegaAllegato(int idFile) {
    allegati::collegaAllegato(MDPrincipale->DB2, tabella_, chiave_, idFile);
}

bool TFrameAllegati::ScaricaFile(int idFile, const QString& nomeFile, QString& percorso, bool apri) {
    try {
        const QString locale = allegati::percorsoLocale(cartellaTemporanea(), nomeFile);
        progresso(QStringLiteral("Reupero il File: (%1)").arg(idFile), 30);
        clientFtp().scarica(QString::number(idFile), locale);
        progresso("OK", 100);
        // Holds "OK" on screen and blocks this thread meanwhile. ScaricaTuttiGliAllegati pays it
        // for each file, so 20 documents add two seconds.
        QThread::msleep(100);
        if (apri) ApriUrl(QUrl::fromLocalFile(locale));
        // Set last, so an exception from any earlier step leaves the caller's string unchanged.
        percorso = locale;
        return true;
    } catch (const std::exception& e) {
        // The callers' guards hide the progress window only when they return, so it is hidden here
        // before the message box opens.
        nascondiProgresso();
        MessaggioDlg("Attenzione! Non è stato possibile accedere al file.\r" + testoErrore(e), TipoErrore, Ok);
        return false;
    }
}

QString TFrameAllegati::ScaricaTuttiGliAllegati() {
    ProgressoNascosto nascondi;
    progresso("Connessione FTP...", 0);
    QStringList percorsi;
    for (const auto& a : elenco_) {
        QString p;
        // ScaricaFile has already reported a failure, so that document is just left out. If the
        // second of three fails, the result holds two paths; if all fail, it is empty.
        if (ScaricaFile(a.idFile, a.nomeFile, p, false)) percorsi << p;
    }
    return percorsi.join(';');
}

void TFrameAllegati::aggiungiAllegato() { chiediEInserisci({}); }

// The attachment dialog, started from `iniziali`; what it confirms is added.
void TFrameAllegati::chiediEInserisci(const DatiAllegato& iniziali) {
    const auto dati = TFormAllegatiEsterni::Chiedi(this, iniziali, false);
    if (dati) {
        // InserisciAllegatiEsterni takes no arguments and reads these three fields, so they are
        // filled first.
        NomeFile = dati->file;
        TitoloDocumento = dati->descrizione;
        Provenienza = allegati::provenienzaDa(dati->entrata, dati->uscita);
        InserisciAllegatiEsterni();
    }
    // Runs after a cancel or a failed insert too, and makes the first row current again.
    CaricaElenco();
}

void TFrameAllegati::rilasciaFile(const QStringList& percorsi) {
    const QString file = allegati::fileRilasciato(percorsi);
    // No usable path ends quietly, while a path that is not acceptable gets a message. Otherwise
    // the dialog opens with the path filled in, and nothing is stored until the user confirms it.
    if (file.isEmpty()) return;
    if (!allegati::rilascioAccettabile(file)) {
        MessaggioDlg("Si Possono Allegare Solo Files", TipoErrore, Ok);
        return;
    }
    chiediEInserisci({file, {}, false, false});
}

void TFrameAllegati::modificaAllegato() {
    const int riga = rigaCorrente();
    if (riga < 0 || riga >= elenco_.size()) return;
    const auto& a = elenco_[riga];
    // Only the description is used from the answer, so the two direction flags are passed as false
    // and have no effect on the stored document.
    const auto dati = TFormAllegatiEsterni::Chiedi(this, {a.nomeFile, a.titoloDocumento, false, false}, true);
    if (dati) {
        IdFile = a.idFile;
        TitoloDocumento = dati->descrizione;
        ModificaAllegatiEsterni();
    }
    CaricaElenco();
}

void TFrameAllegati::eliminaAllegato() {
    const int riga = rigaCorrente();
    if (riga < 0 || riga >= elenco_.size()) return;
    // A copy, so the entry stays valid even if the list is reloaded while a message box is open.
    const auto a = elenco_[riga];
    if (MessaggioDlg("Confermi cancellazione documento " + a.nomeFile + "?", TipoInformazione, Si | No) != EsitoSi) {
        CaricaElenco();
        return;
    }
    try {
        // The file goes before the link. If the server reports an EKvaError the user may still go
        // on and remove the link alone; answering no throws to the outer catch, which keeps the
        // link. For an internal attachment there is no FTP step and only the link is removed.
        if (!a.allegatoInterno) {
            try {
                clientFtp().elimina(QString::number(a.idFile));
            } catch (const EKvaError&) {
                if (MessaggioDlg("Impossibile trovare il file in FTP, proseguire all'eliminazione da Kanvatra?",
                                 TipoAttenzione, Si | No) != EsitoSi)
                    throw EKvaError("Eliminazione fallita");
            }
        }
        allegati::eliminaLegame(MDPrincipale->DB2, tabella_, chiave_, a.idFile);
    } catch (const std::exception&) {
        MessaggioDlg("Eliminazione fallita", TipoErrore, Ok);
    }
    // Reached after success and failure alike, so the grid shows what the database now holds.
    CaricaElenco();
}

void TFrameAllegati::collegamento() {
    // Without a chosen id nothing is linked, but the list is still reloaded.
    if (const auto id = TFormCollegamentoAdAllegato::Chiedi(MDPrincipale->DB2, this)) CollegaAllegato(*id);
    CaricaElenco();
}

// Only opens the root folder and attaches nothing by itself.
void TFrameAllegati::sfoglia() {
    ApriUrl(QUrl::fromLocalFile(QDir::rootPath()));
}

void TFrameAllegati::apriAllegato(int riga) {
    // Internal attachments are not opened from here. The range check comes first because the index
    // is used straight after it.
    if (riga < 0 || riga >= elenco_.size() || elenco_[riga].allegatoInterno) return;
    ProgressoNascosto nascondi;
    progresso("Connessione FTP...", 0);
    QString percorso;
    // The result is not needed: a failure has already been shown to the user.
    ScaricaFile(elenco_[riga].idFile, elenco_[riga].nomeFile, percorso, true);
}

bool TFrameAllegati::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == griglia_->viewport()) {
        if (evento->type() == QEvent::DragEnter || evento->type() == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Returning true
            // keeps the tree's own drag handling from seeing the event.
            auto* e = static_cast<QDragMoveEvent*>(evento);
            if (e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                return true;
            }
        } else if (evento->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(evento);
            QStringList percorsi;
            // URLs that are not local files are dropped here, so a web link on its own passes an
            // empty list to rilasciaFile.
            for (const QUrl& u : e->mimeData()->urls())
                if (u.isLocalFile()) percorsi << u.toLocalFile();
            e->acceptProposedAction();
            rilasciaFile(percorsi);
            return true;
        }
    }
    return QWidget::eventFilter(oggetto, evento);
}
