/*
 * Edits the program's configuration table in a grid and sets how this installation sends email.
 * Showing the window loads the grid, and a mode then steers the buttons: idle, changing values, or
 * filling in one new row. A changed value is written as soon as its cell is left, while a new row
 * is written when the add button, then labelled as save, is pressed. Two fields guard the cell
 * handler: caricamento_ silences it while the code fills cells, and rigaNuova_ marks the row the
 * table does not hold yet. The email page is independent of the grid and works on the selected
 * sending method and the SMTP password.
 */
#include "core/forms/TformConfigurazioneKanvatra.h"

#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/PasswordSmtp.h"
#include "core/Schermo.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TKvaInputBoxForm.h"
#include "db/Errors.h"
#include "shared_units/Email.h"
#include "shared_units/KvaUtils.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ck = configurazioneKanvatra;

namespace {

const QColor ColoreValoreInModifica(Qt::yellow);
const QColor ColoreValoreSolaLettura(Qt::white);

// Whether a value is secret depends on the key of its row, so the key is read from there whatever
// column the index points to.
QString chiaveRigaConfigurazione(const QModelIndex& indice) {
    return indice.sibling(indice.row(), TformConfigurazioneKanvatra::ColChiave).data().toString();
}

// Secret values never appear on screen: painted masked and typed in a
// password field.
class DelegatoValoreConfigurazione : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opzioni,
                          const QModelIndex& indice) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, opzioni, indice);
        // Only the display is hidden: the editor holds the real text and hands it back to the
        // cell.
        if (auto* riga = qobject_cast<QLineEdit*>(editor); riga && ck::ValoreSegreto(chiaveRigaConfigurazione(indice)))
            riga->setEchoMode(QLineEdit::Password);
        return editor;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* opzioni, const QModelIndex& indice) const override {
        QStyledItemDelegate::initStyleOption(opzioni, indice);
        // Changes the painted text alone. The item keeps the real value, which riga() reads when
        // the row is written.
        opzioni->text = ck::ValoreMostrato(chiaveRigaConfigurazione(indice), opzioni->text);
    }
};

// An error of a handler reaches the program's handler; the window goes on.
template <class F>
void protettoConfigurazione(F&& f) {
    // Qt does not support exceptions that pass through its event loop, so handlers started by a
    // signal or an event have to stop them here.
    try {
        f();
    } catch (const std::exception&) {
        // Passed as an exception pointer, which keeps the original type for the handler to
        // examine.
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

QString testoErroreConfigurazione(const std::exception& e) {
    if (const auto* k = dynamic_cast<const EKvaError*>(&e)) return k->messaggio();
    return QString::fromUtf8(e.what());
}

}  // namespace

TformConfigurazioneKanvatra::TformConfigurazioneKanvatra(QWidget* owner) : QDialog(owner) {
    setObjectName("formConfigurazioneKanvatra");
    setWindowTitle("Configurazione Kanvatra");
    // The window deletes itself on closing, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 560);

    pagine = new QTabWidget(this);
    pagine->setObjectName("pagine");
    pagine->addTab(creaPaginaGriglia(), "Impostazioni Globali");
    pagine->addTab(creaPaginaEmail(), "Impostazioni Email");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pagine);
    layout->addWidget(schermo::pulsanteEsci(this), 0, Qt::AlignRight);
}

QWidget* TformConfigurazioneKanvatra::creaPaginaGriglia() {
    auto* pagina = new QWidget(this);
    gridKvaConfig = new QTableWidget(0, 5, pagina);
    gridKvaConfig->setObjectName("gridKvaConfig");
    gridKvaConfig->setHorizontalHeaderLabels({"Categoria", "Sub Categoria", "Chiave", "Valore", "Commento"});
    // Hidden but still filled, because riga() takes the comment from this column.
    gridKvaConfig->setColumnHidden(ColCommento, true);
    // The view does not take ownership of a delegate; the grid as its parent frees it.
    gridKvaConfig->setItemDelegateForColumn(ColValore, new DelegatoValoreConfigurazione(gridKvaConfig));
    gridKvaConfig->horizontalHeader()->setStretchLastSection(false);
    gridKvaConfig->horizontalHeader()->setSectionResizeMode(ColValore, QHeaderView::Stretch);
    gridKvaConfig->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridKvaConfig->setSelectionMode(QAbstractItemView::SingleSelection);
    gridKvaConfig->installEventFilter(this);
    // Emitted also when the code changes a text, a flag or a background, not only after typing.
    // Code that touches cells therefore sets caricamento_ or works on the new row.
    connect(gridKvaConfig, &QTableWidget::cellChanged, this, [this](int r, int c) { cellaCambiata(r, c); });

    btnModifica = new QPushButton("Modifica", pagina);
    btnModifica->setObjectName("btnModifica");
    btnAggiungiRiga = new QPushButton(ck::TestoAggiungiRiga, pagina);
    btnAggiungiRiga->setObjectName("btnAggiungiRiga");
    btnElimina = new QPushButton("Elimina Riga", pagina);
    btnElimina->setObjectName("btnElimina");
    connect(btnModifica, &QPushButton::clicked, this,
            [this] { protettoConfigurazione([this] { btnModificaClick(); }); });
    connect(btnAggiungiRiga, &QPushButton::clicked, this,
            [this] { protettoConfigurazione([this] { btnAggiungiRigaClick(); }); });
    connect(btnElimina, &QPushButton::clicked, this, [this] { protettoConfigurazione([this] { btnEliminaClick(); }); });

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(btnModifica);
    pulsanti->addWidget(btnAggiungiRiga);
    pulsanti->addWidget(btnElimina);
    pulsanti->addStretch();
    auto* layout = new QVBoxLayout(pagina);
    layout->addWidget(gridKvaConfig);
    layout->addLayout(pulsanti);
    return pagina;
}

QWidget* TformConfigurazioneKanvatra::creaPaginaEmail() {
    auto* pagina = new QWidget(this);
    auto* etichetta = new QLabel("Sistema Invio Email", pagina);
    cbModalitainvioEmail = new QComboBox(pagina);
    cbModalitainvioEmail->setObjectName("cbModalitainvioEmail");
    // The position in this list is the method number: it is stored by Applica, passed to SendMail
    // by Prova and selected again from EmailMethod. Reordering the entries would change the
    // meaning of numbers already saved.
    cbModalitainvioEmail->addItems(
        {"MAPI v1 (Thunderbird, altri...)", "Simple MAPI (Thunderbird, altri..)", "OLE per Ms Outlook (solo Outlook)"});
    btnApplica = new QPushButton("Applica", pagina);
    btnApplica->setObjectName("cxButton1");
    btnProva = new QPushButton("Prova", pagina);
    btnProva->setObjectName("cxButton2");
    btnPasswordSmtp = new QPushButton("Password SMTP", pagina);
    btnPasswordSmtp->setObjectName("btnPasswordSmtp");
    connect(btnApplica, &QPushButton::clicked, this, [this] { protettoConfigurazione([this] { cxButton1Click(); }); });
    connect(btnProva, &QPushButton::clicked, this, [this] { protettoConfigurazione([this] { cxButton2Click(); }); });
    connect(btnPasswordSmtp, &QPushButton::clicked, this,
            [this] { protettoConfigurazione([this] { btnPasswordSmtpClick(); }); });

    auto* spiegazione = new QLabel(
        "Impostare il sistema di invio email predefinito per questa installazione: premere \"Prova\" per "
        "verificare che l'invio funzioni, quindi \"Applica\" per confermare il sistema scelto.\n"
        "Con l'invio SMTP la password del server si salva nel portachiavi con \"Password SMTP\".",
        pagina);
    spiegazione->setWordWrap(true);

    auto* riga = new QHBoxLayout;
    riga->addWidget(etichetta);
    riga->addWidget(cbModalitainvioEmail, 1);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(btnApplica);
    pulsanti->addWidget(btnProva);
    pulsanti->addWidget(btnPasswordSmtp);
    pulsanti->addStretch();
    auto* layout = new QVBoxLayout(pagina);
    layout->addLayout(riga);
    layout->addLayout(pulsanti);
    layout->addWidget(spiegazione);
    layout->addStretch();
    return pagina;
}

void TformConfigurazioneKanvatra::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Loading again then would throw away a new row not yet saved.
    if (!evento->spontaneous()) protettoConfigurazione([this] { FormShow(); });
}

void TformConfigurazioneKanvatra::FormShow() {
    pagine->setCurrentIndex(0);
    // Comes first because it resets rigaNuova_; the next call skips that row and with an old index
    // would leave a loaded row untouched.
    riapri();
    impostaValoreModificabile(false);
    impostaModalita(ck::Modalita::Inattiva);
    cbModalitainvioEmail->setCurrentIndex(MDPrincipale->EmailMethod);
}

void TformConfigurazioneKanvatra::riapri() {
    // Read before the grid is cleared, so a failing query leaves the old rows in place.
    const RowSet righe = ck::Leggi(MDPrincipale->DB2);
    caricamento_ = true;
    gridKvaConfig->setRowCount(0);
    gridKvaConfig->setRowCount(righe.rowCount());
    for (int r = 0; r < righe.rowCount(); ++r) {
        for (int c = 0; c < 5; ++c) {
            // Columns are taken by position, so the query has to return them in the order of the
            // grid.
            auto* cella = new QTableWidgetItem(righe.at(r, righe.columnName(c)).asString());
            gridKvaConfig->setItem(r, c, cella);
        }
        impostaRigaModificabile(r, false);
    }
    // The reload has removed a row still being filled in, so its index would now point at nothing
    // or at another row.
    rigaNuova_ = -1;
    caricamento_ = false;
}

// One button both adds and saves, so its caption changes together with the mode.
void TformConfigurazioneKanvatra::impostaModalita(ck::Modalita m) {
    modalita_ = m;
    btnAggiungiRiga->setText(m == ck::Modalita::Inserimento ? ck::TestoSalva : ck::TestoAggiungiRiga);
}

void TformConfigurazioneKanvatra::impostaValoreModificabile(bool modificabile) {
    valoreModificabile_ = modificabile;
    caricamento_ = true;
    for (int r = 0; r < gridKvaConfig->rowCount(); ++r) {
        // The new row is editable in all its columns and is handled by impostaRigaModificabile;
        // locking the values must not close it halfway.
        if (r == rigaNuova_) continue;
        if (QTableWidgetItem* cella = gridKvaConfig->item(r, ColValore)) {
            cella->setFlags(modificabile ? cella->flags() | Qt::ItemIsEditable : cella->flags() & ~Qt::ItemIsEditable);
            cella->setBackground(modificabile ? ColoreValoreInModifica : ColoreValoreSolaLettura);
        }
    }
    caricamento_ = false;
}

// Does not set caricamento_ itself. Its callers have it set already, as riapri does, or pass the
// row in rigaNuova_, which cellaCambiata ignores. A call for any other row would need the flag.
void TformConfigurazioneKanvatra::impostaRigaModificabile(int riga, bool modificabile) {
    for (int c = 0; c < 5; ++c) {
        QTableWidgetItem* cella = gridKvaConfig->item(riga, c);
        if (!cella) continue;
        cella->setFlags(modificabile ? cella->flags() | Qt::ItemIsEditable : cella->flags() & ~Qt::ItemIsEditable);
        // Yellow when either the whole column or just this row is open for editing.
        if (c == ColValore)
            cella->setBackground(valoreModificabile_ || modificabile ? ColoreValoreInModifica
                                                                     : ColoreValoreSolaLettura);
    }
}

ck::RigaConfigurazione TformConfigurazioneKanvatra::riga(int r) const {
    const auto testo = [this, r](int c) {
        const QTableWidgetItem* cella = gridKvaConfig->item(r, c);
        // A cell without an item counts as empty text.
        return cella ? cella->text() : QString();
    };
    return {testo(ColCategoria), testo(ColSubCategoria), testo(ColChiave), testo(ColValore), testo(ColCommento)};
}

void TformConfigurazioneKanvatra::cellaCambiata(int r, int c) {
    // Leaves out changes made by the code, the other columns, the row not yet in the table and
    // moments when values are locked. What passes is written at once. That includes existing rows
    // during an insertion, since values are unlocked then too.
    if (caricamento_ || c != ColValore || r == rigaNuova_ || !valoreModificabile_) return;
    try {
        ck::AggiornaValore(MDPrincipale->DB2, riga(r));
    } catch (const std::exception&) {
        // The grid shows what the table holds, not a value that was not written.
        protettoConfigurazione([this] { riapri(); });
        // A failure of the reload has already been dealt with inside its own wrapper, so the
        // current exception here is again the one from the update.
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

void TformConfigurazioneKanvatra::btnModificaClick() {
    // True during an insertion as well, so pressing the button then returns to idle. The new row
    // stays in the grid, and the add button takes it up again.
    if (valoreModificabile_) {
        impostaValoreModificabile(false);
        impostaModalita(ck::Modalita::Inattiva);
    } else {
        impostaValoreModificabile(true);
        impostaModalita(ck::Modalita::ModificaValori);
    }
}

void TformConfigurazioneKanvatra::btnAggiungiRigaClick() {
    switch (modalita_) {
        // Adding is refused until the user leaves value editing; nothing changes in the grid.
        case ck::Modalita::ModificaValori:
            KvaMessageDialog::MessaggioDlg(ck::MessaggioInModifica, KvaMessageDialog::TipoInformazione,
                                           KvaMessageDialog::Ok);
            return;
        case ck::Modalita::Inattiva:
            impostaValoreModificabile(true);
            // A row left unsaved by a failed insert is completed, not doubled.
            if (rigaNuova_ < 0) {
                caricamento_ = true;
                // The row count before the insertion is the index of the new last row: with 12
                // rows, numbered 0 to 11, it is 12.
                rigaNuova_ = gridKvaConfig->rowCount();
                gridKvaConfig->insertRow(rigaNuova_);
                // An inserted row has no items, and impostaRigaModificabile skips missing ones, so
                // without these the row could not be unlocked.
                for (int c = 0; c < 5; ++c) gridKvaConfig->setItem(rigaNuova_, c, new QTableWidgetItem);
                caricamento_ = false;
            }
            impostaRigaModificabile(rigaNuova_, true);
            gridKvaConfig->setCurrentCell(rigaNuova_, ColCategoria);
            impostaModalita(ck::Modalita::Inserimento);
            return;
        case ck::Modalita::Inserimento: {
            // Locks the existing rows whatever happens next. The new row is skipped, so after the
            // message about missing fields it can still be completed, and the mode is still
            // insertion for another try.
            impostaValoreModificabile(false);
            // Happens when writing another row's value failed during the insertion: the reload
            // dropped the new row but left the mode as it was.
            if (rigaNuova_ < 0) {
                impostaModalita(ck::Modalita::Inattiva);
                return;
            }
            const ck::RigaConfigurazione nuova = riga(rigaNuova_);
            if (!ck::RigaCompleta(nuova)) {
                KvaMessageDialog::MessaggioDlg(ck::MessaggioCampiIncompleti, KvaMessageDialog::TipoErrore,
                                               KvaMessageDialog::Ok);
                return;
            }
            // Set before the write, so after a failure the button adds again. The next press finds
            // rigaNuova_ still set and reopens the same row.
            impostaModalita(ck::Modalita::Inattiva);
            try {
                ck::Inserisci(MDPrincipale->DB2, nuova);
            } catch (const EDatabaseError&) {
                // A duplicate key and the like: no message, the row stays unsaved.
                return;
            }
            // The order matters: while rigaNuova_ still names this row, the cell changes made here
            // are ignored and not written as updates.
            impostaRigaModificabile(rigaNuova_, false);
            rigaNuova_ = -1;
            return;
        }
    }
}

void TformConfigurazioneKanvatra::annullaInserimento() {
    if (rigaNuova_ < 0) return;
    // Only the grid is touched, since the row was never written to the table.
    gridKvaConfig->removeRow(rigaNuova_);
    rigaNuova_ = -1;
    impostaModalita(ck::Modalita::Inattiva);
}

bool TformConfigurazioneKanvatra::eventFilter(QObject* oggetto, QEvent* evento) {
    // Escape on the grid gives up a new row; it must not close the window. An
    // open cell editor takes its own Escape first.
    if (oggetto == gridKvaConfig && evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape && rigaNuova_ >= 0) {
        annullaInserimento();
        return true;
    }
    return QDialog::eventFilter(oggetto, evento);
}

void TformConfigurazioneKanvatra::btnEliminaClick() {
    const int r = gridKvaConfig->currentRow();
    if (r < 0) return;
    const ck::RigaConfigurazione corrente = riga(r);
    if (KvaMessageDialog::MessaggioDlg(ck::DomandaElimina + corrente.categoria, KvaMessageDialog::TipoConferma,
                                       KvaMessageDialog::Ok | KvaMessageDialog::Annulla) != KvaMessageDialog::EsitoOk)
        return;
    // The new row exists only on screen, so it is dropped without a delete in the table.
    if (r == rigaNuova_) {
        annullaInserimento();
        return;
    }
    try {
        ck::Elimina(MDPrincipale->DB2, corrente);
    } catch (const std::exception& e) {
        // The row stays in the grid after a failure.
        KvaMessageDialog::MessaggioDlg("Errore : " + testoErroreConfigurazione(e), KvaMessageDialog::TipoErrore,
                                       KvaMessageDialog::Ok);
        return;
    }
    // The grid follows only after the table delete has succeeded.
    caricamento_ = true;
    gridKvaConfig->removeRow(r);
    // Rows below the deleted one move up: a new row at 12 becomes 11 when row 4 goes.
    if (rigaNuova_ > r) --rigaNuova_;
    caricamento_ = false;
}

void TformConfigurazioneKanvatra::cxButton1Click() {
    const int metodo = cbModalitainvioEmail->currentIndex();
    ck::ScriviMetodoEmail(MDPrincipale->PercorsoEseguibile + "Kanvatra.INI", metodo);
    // Updated after the file, so an exception while writing leaves the running program on its old
    // method.
    MDPrincipale->EmailMethod = metodo;
}

void TformConfigurazioneKanvatra::cxButton2Click() {
    Connection& db = MDPrincipale->DB2;
    // With no user logged in to the program, the user of the database connection is looked up
    // instead.
    const QString utente =
        MDPrincipale->UtenteConnesso.isEmpty() ? db.parametri().utente : MDPrincipale->UtenteConnesso;
    const RowSet account =
        db.query("SELECT e_mail, nome_completo FROM utenti_software WHERE nome_utente = :nome_utente",
                 {{"nome_utente", utente}});
    QString mittente = account.isEmpty() ? QString() : account.at(0, "e_mail").asString();
    const QString nome = account.isEmpty() ? QString() : account.at(0, "nome_completo").asString();
    // Covers both a user without a row and a row without an address.
    if (mittente.isEmpty()) {
        mittente = KvaInputBox("Email mittente", "Inserisci la tua email", "", false);
        // The cancel marker is ordinary text and would otherwise be used as the sender's address.
        if (mittente == KvaInputBoxUnit::Annullato) mittente.clear();
    }
    // Uses the method selected on the page, not the stored one, so a choice can be tried before
    // Applica confirms it.
    KvaUtils::SendMail("Assistenza Quorvel", ck::IndirizzoAssistenza(db), nome, mittente, "Test Quorvel",
                       "Email di Prova", ck::AllegatoProva(MDPrincipale->PercorsoEseguibile),
                       true, cbModalitainvioEmail->currentIndex(), "");
}

void TformConfigurazioneKanvatra::btnPasswordSmtpClick() {
    const posta::ImpostazioniSmtp smtp = posta::LeggiImpostazioniSmtp(MDPrincipale->DB2);
    // The password is saved under the pair of user and server, so without a user there is nothing
    // to save it under.
    if (smtp.utente.isEmpty()) {
        KvaMessageDialog::MessaggioDlg(
            "Il server SMTP non ha un utente (SMTP_UTENTE, categoria EMAIL):"
            " nessuna password da salvare",
            KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
        return;
    }
    RichiestaDialogo r;
    r.genere = QStringLiteral("password_smtp");
    r.titolo = QStringLiteral("Password SMTP");
    r.testo = QStringLiteral("Password di %1 sul server %2").arg(smtp.utente, smtp.server);
    r.valori = {{"utente", smtp.utente}, {"server", smtp.server}};
    // Stays null when the user cancels, so one test below covers both the scripted answer and the
    // window.
    QVariant risposta;
    if (const auto scritta = risposte().rispondi(r, QVariant())) {
        risposta = *scritta;
    } else {
        bool ok = false;
        const QString testo = QInputDialog::getText(this, r.titolo, r.testo, QLineEdit::Password, {}, &ok);
        if (ok) risposta = testo;
    }
    if (risposta.isNull()) return;
    passwordSmtp::Salva(smtp.utente, smtp.server, risposta.toString());
}
