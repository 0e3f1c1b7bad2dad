/*
 * Lists a machine's commands in a grid and rereads them every second until none is unfinished.
 * FormShow does the first read and starts the timer; each tick rereads through apriComandi, which
 * replaces comandi_ and refills the grid, and then decides whether polling ends. The cancel and
 * retry buttons write a status to the row selected in the grid and read again. Accepting and
 * rejecting both end in done, which may ask first and then withdraws the command. Imposta has to
 * run before the window is shown, because the queries use the machine and command it stores.
 */
#include "core/forms/TFormComandiPersonalizzati.h"

#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/forms/ComandiPersonalizzati.h"
#include "db/Errors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace cp = comandiPersonalizzati;

namespace {

// Pairs a column of the row set with its header in the grid; the position in the table below is
// the grid's column number.
struct ColonnaGrigliaComandi {
    const char* campo;
    const char* titolo;
};
const ColonnaGrigliaComandi ColonneComandi[] = {
    {"codice_comando", "Comando"},
    {"codice_risorsa_tecnologica", "Risorsa Tecnologica"},
    {"valore_comando", "Valore"},
    {"timestamp_invio", "Data Ora Invio"},
    {"uuid_comando", "uuid_comando"},
    {"stato_risposta", "Stato Risposta"},
    {"data_ora_risposta", "Data Ora Risposta"},
    {"messaggio_risposta", "Messaggio Risposta"},
    {"dati_messaggio", "Dati Risposta"},
};
// Zero-based position of "uuid_comando" in ColonneComandi. It must follow when entries are added
// or moved before it, or the wrong column gets hidden.
constexpr int ColonnaUuidComando = 4;
constexpr int IntervalloPollingComandiMs = 1000;

// The cast works on a pointer, so another kind of exception gives null and falls through to
// what(), read as UTF-8.
QString testoErroreComandi(const std::exception& e) {
    if (const auto* k = dynamic_cast<const EKvaError*>(&e)) return k->messaggio();
    return QString::fromUtf8(e.what());
}

// NULL gives an empty cell. A date-time is written day first with seconds, for example "05/03/2024
// 14:07:09".
QString testoCellaComandi(const Campo& v) {
    if (v.isNull()) return {};
    if (v.value().typeId() == QMetaType::QDateTime) return v.asDateTime().toString("dd/MM/yyyy HH:mm:ss");
    return v.asString();
}

}  // namespace

TFormComandiPersonalizzati::TFormComandiPersonalizzati(QWidget* owner) : QDialog(owner) {
    setObjectName("FormComandiPersonalizzati");
    setWindowTitle("Comandi Personalizzati");
    resize(1000, 420);

    LabelRisorsa = new QLabel(this);
    LabelRisorsa->setObjectName("LabelRisorsa");
    cxLabelInvio = new QLabel(this);
    cxLabelInvio->setObjectName("cxLabelInvio");
    cxLabelInvio->hide();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    cxCBMostraTutti = new QCheckBox("Mostra tutti", this);
    cxCBMostraTutti->setObjectName("cxCBMostraTutti");

    gridComandi = new QTableWidget(0, int(std::size(ColonneComandi)), this);
    gridComandi->setObjectName("gridComandi");
    QStringList titoli;
    for (const auto& c : ColonneComandi) titoli << QString::fromLatin1(c.titolo);
    gridComandi->setHorizontalHeaderLabels(titoli);
    gridComandi->setColumnHidden(ColonnaUuidComando, true);
    gridComandi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridComandi->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridComandi->setSelectionMode(QAbstractItemView::SingleSelection);
    gridComandi->horizontalHeader()->setStretchLastSection(true);

    btnChiudi = new QPushButton("CHIUDI FINESTRA", this);
    btnChiudi->setObjectName("btnChiudi");
    cxBtnAnnullaOperazione = new QPushButton("ANNULLA OPERAZIONE", this);
    cxBtnAnnullaOperazione->setObjectName("cxBtnAnnullaOperazione");
    cxBtnRiprova = new QPushButton("RIPROVA INVIO", this);
    cxBtnRiprova->setObjectName("cxBtnRiprova");
    cxBtnRiprova->hide();

    TimerComando = new QTimer(this);
    TimerComando->setObjectName("TimerComando");
    TimerComando->setInterval(IntervalloPollingComandiMs);

    // accept ends in the overridden done, so this button goes through the same confirmation as the
    // other ways of closing.
    connect(btnChiudi, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxBtnAnnullaOperazione, &QPushButton::clicked, this, [this] { cxBtnAnnullaOperazioneClick(); });
    connect(cxBtnRiprova, &QPushButton::clicked, this, [this] { cxBtnRiprovaClick(); });
    // Uses clicked because setChecked does not emit it: FormShow can clear the box without
    // starting another query.
    connect(cxCBMostraTutti, &QCheckBox::clicked, this, [this] { cxCBMostraTuttiClick(); });
    // Exceptions are caught inside the slot because Qt does not support them passing through its
    // event loop.
    connect(TimerComando, &QTimer::timeout, this, [this] {
        try {
            TimerComandoTimer();
        } catch (const std::exception&) {
            // A lost connection would repeat the same message every second.
            TimerComando->stop();
            MDPrincipale->ApplicationException(std::current_exception());
        }
    });

    auto* stato = new QHBoxLayout;
    stato->addWidget(cxLabelInvio);
    stato->addWidget(ProgressBar1, 1);
    stato->addWidget(cxCBMostraTutti);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(btnChiudi);
    pulsanti->addStretch();
    pulsanti->addWidget(cxBtnAnnullaOperazione);
    pulsanti->addWidget(cxBtnRiprova);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelRisorsa);
    layout->addLayout(stato);
    layout->addWidget(gridComandi, 1);
    layout->addLayout(pulsanti);
}

// Only stores the two values; nothing is read until the window is shown.
void TFormComandiPersonalizzati::Imposta(const QString& CodiceRisorsa, const QString& UuidComando) {
    risorsa_ = CodiceRisorsa;
    uuid_ = UuidComando;
}

void TFormComandiPersonalizzati::MostraComandi(const QString& CodiceRisorsa, const QString& UuidComando) {
    Imposta(CodiceRisorsa, UuidComando);
    exec();
}

// Spontaneous events come from the window system, for instance when a minimised window is
// restored. Handling them would restart the polling and clear the "Mostra tutti" box.
void TFormComandiPersonalizzati::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    if (!evento->spontaneous()) FormShow();
}

// Clearing chiusa_ lets the same window be shown again after a close. The first read comes before
// the timer starts, so the grid is filled at once, and a read that throws leaves the timer
// stopped.
void TFormComandiPersonalizzati::FormShow() {
    chiusa_ = false;
    apriComandi(false);
    LabelRisorsa->setText(cp::TestoRisorsa + risorsa_);
    cxLabelInvio->setText(cp::TestoInvioInCorso);
    TimerComando->start();
    cxCBMostraTutti->setChecked(false);
}

// Row r of the grid stands for row r of comandi_, so every reload must refill the grid straight
// away.
void TFormComandiPersonalizzati::apriComandi(bool tutti) {
    comandi_ = cp::LeggiComandi(MDPrincipale->DB2, risorsa_, uuid_, tutti);
    mostraComandi();
}

void TFormComandiPersonalizzati::mostraComandi() {
    // The focus follows the command, not the row number, across a refresh.
    const QString corrente = uuidRigaCorrente();
    gridComandi->setRowCount(comandi_.rowCount());
    // Row 0 is the default selection; -1 means an empty list, where no cell is made current.
    int daSelezionare = comandi_.isEmpty() ? -1 : 0;
    for (int r = 0; r < comandi_.rowCount(); ++r) {
        // setItem takes ownership and deletes the item it replaces, so the refill at each tick
        // does not pile up items.
        for (int c = 0; c < int(std::size(ColonneComandi)); ++c)
            gridComandi->setItem(r, c,
                                 new QTableWidgetItem(testoCellaComandi(comandi_.at(r, ColonneComandi[c].campo))));
        if (!corrente.isEmpty() && comandi_.at(r, "uuid_comando").asString() == corrente) daSelezionare = r;
    }
    if (daSelezionare >= 0) gridComandi->setCurrentCell(daSelezionare, 0);
}

// Gives an invalid QVariant when no row is current or the row lies outside the row set.
QVariant TFormComandiPersonalizzati::statoRigaCorrente() const {
    const int r = gridComandi->currentRow();
    if (r < 0 || r >= comandi_.rowCount()) return {};
    return comandi_.value(r, "stato_risposta");
}

QString TFormComandiPersonalizzati::uuidRigaCorrente() const {
    const int r = gridComandi->currentRow();
    if (r < 0 || r >= comandi_.rowCount()) return {};
    return comandi_.at(r, "uuid_comando").asString();
}

// One polling step. It also restores what fermaPolling and a cancel have hidden or disabled, so
// after a retry the label, the bar and the cancel button come back with the first tick.
void TFormComandiPersonalizzati::TimerComandoTimer() {
    cxCBMostraTutti->setEnabled(false);
    cxLabelInvio->show();
    ProgressBar1->show();
    cxBtnAnnullaOperazione->setEnabled(true);
    contatore_ = cp::ProssimoContatore(contatore_, ProgressBar1->value());
    // QProgressBar ignores a value beyond its range, so without the cap the bar would stop short
    // of its end.
    ProgressBar1->setValue(qMin(contatore_ * cp::PassoBarra, ProgressBar1->maximum()));

    apriComandi(cxCBMostraTutti->isChecked());
    // Tested after the reread, so polling ends on the rows just loaded and the grid already shows
    // the final status.
    if (!cp::CiSonoComandiNonFiniti(comandi_)) {
        fermaPolling();
        cxBtnAnnullaOperazione->setEnabled(false);
    }
    if (cp::CiSonoComandiInAttesaDiRisposta(comandi_)) cxLabelInvio->setText(cp::TestoInAttesaRisposta);
}

// Gives back the "Mostra tutti" box, which each tick disables while polling runs.
void TFormComandiPersonalizzati::fermaPolling() {
    TimerComando->stop();
    ProgressBar1->hide();
    cxLabelInvio->hide();
    cxCBMostraTutti->setEnabled(true);
}

// Writes to the row selected in the grid, which need not be the command in uuid_; nullopt means no
// status. A failure is shown to the user and becomes false instead of an exception.
bool TFormComandiPersonalizzati::impostaStato(std::optional<int> stato) {
    try {
        cp::ImpostaStato(MDPrincipale->DB2, uuidRigaCorrente(), stato);
        return true;
    } catch (const std::exception& e) {
        KvaMessageDialog::MessaggioDlg("Errore: " + testoErroreComandi(e), KvaMessageDialog::TipoErrore,
                                       KvaMessageDialog::Ok);
        return false;
    }
}

// The status is written while the row is still selected, and the reread comes last so that the
// grid shows what was stored. Only this method makes the retry button visible.
void TFormComandiPersonalizzati::cxBtnAnnullaOperazioneClick() {
    impostaStato(cp::StatoAnnullato);
    contatore_ = 0;
    cxBtnAnnullaOperazione->setEnabled(false);
    fermaPolling();
    cxBtnRiprova->show();
    apriComandi(cxCBMostraTutti->isChecked());
}

// Takes the status away again, restarts the progress count from zero and resumes the polling that
// the cancel stopped.
void TFormComandiPersonalizzati::cxBtnRiprovaClick() {
    impostaStato(std::nullopt);
    contatore_ = 0;
    cxBtnRiprova->hide();
    TimerComando->start();
    apriComandi(cxCBMostraTutti->isChecked());
}

void TFormComandiPersonalizzati::cxCBMostraTuttiClick() {
    const bool tutti = cxCBMostraTutti->isChecked();
    apriComandi(tutti);
    // Both actions work on the selected row, so they are switched off while the full list is
    // shown. For the short list the retry button depends on the status just reread, which is why
    // apriComandi runs first.
    if (tutti) {
        cxBtnRiprova->setEnabled(false);
        cxBtnAnnullaOperazione->setEnabled(false);
    } else {
        cxBtnRiprova->setEnabled(cp::RiprovaPossibile(statoRigaCorrente()));
    }
}

// True lets the window close. An empty list closes without a question, since there is no command
// whose status could matter.
bool TFormComandiPersonalizzati::FormCloseQuery() {
    if (!cp::ChiusuraDaConfermare(statoRigaCorrente()) || comandi_.isEmpty()) return true;
    return KvaMessageDialog::MessaggioDlg(cp::DomandaUscita, KvaMessageDialog::TipoConferma,
                                          KvaMessageDialog::Si | KvaMessageDialog::No) == KvaMessageDialog::EsitoSi;
}

// Withdraws the command the window was opened for, whatever row is selected. The timer stops first
// so that no further tick rereads the rows.
void TFormComandiPersonalizzati::FormClose() {
    TimerComando->stop();
    try {
        cp::RitiraSeNonInviato(MDPrincipale->DB2, uuid_);
    } catch (const EDatabaseError&) {
        // The row stays; the service or the next window will see it. Closing
        // must not be held up by a message.
    }
}

// Returning without calling the base method keeps the window open when the user answers no. Once
// chiusa_ is set, another call goes straight to the base, so the question and the withdrawal do
// not happen twice; FormShow resets the flag.
void TFormComandiPersonalizzati::done(int esito) {
    if (chiusa_) {
        QDialog::done(esito);
        return;
    }
    if (!FormCloseQuery()) return;
    chiusa_ = true;
    FormClose();
    QDialog::done(esito);
}
