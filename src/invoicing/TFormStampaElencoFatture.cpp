/*
 * Asks for a number range and a year, and turns them into a print run. The constructor builds the
 * fields and then lets FormCreate propose the accounting year. On OK the texts become integers, a
 * query narrows the range to the first and last numbers that exist, and these are stored and
 * passed to the print module. The dialog closes only after printing returns, so an exception on
 * the way leaves it open.
 */
#include "invoicing/TFormStampaElencoFatture.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "invoicing/StampaFatture.h"
#include "shared_units/KvaDBUtils.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Blank text fails like letters do, while " 12 " passes because the spaces are trimmed. The
// message quotes the text as typed.
int numeroIntero(const QLineEdit* edit) {
    bool ok = false;
    const int n = edit->text().trimmed().toInt(&ok);
    if (!ok) throw EKvaValidation("'" + edit->text() + "' non è un numero intero valido");
    return n;
}

// A click's error goes to the application's handler, as an action's does.
void protetto(const std::function<void()>& azione) {
    // Qt does not support exceptions leaving a slot through its event loop, so they are caught
    // here. Without the main module there is no handler to give them to, and they are thrown on.
    try {
        azione();
    } catch (...) {
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

}  // namespace

TFormStampaElencoFatture::TFormStampaElencoFatture(QWidget* owner) : QDialog(owner) {
    setObjectName("TFormStampaElencoFatture");
    setWindowTitle("Stampa Elenco Fatture");
    auto* layout = new QVBoxLayout(this);
    auto* campi = new QFormLayout;
    auto linea = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        return e;
    };
    editDalNumero = linea("editDalNumero");
    editAlNumero = linea("editAlNumero");
    editAnno = linea("editAnno");
    campi->addRow("Dal numero:", editDalNumero);
    campi->addRow("Al numero:", editAlNumero);
    campi->addRow("Anno:", editAnno);
    layout->addLayout(campi);
    auto* pulsanti = new QHBoxLayout;
    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnAnnulla = new QPushButton("Annulla", this);
    btnAnnulla->setObjectName("btnAnnulla");
    pulsanti->addStretch();
    pulsanti->addWidget(btnOk);
    pulsanti->addWidget(btnAnnulla);
    layout->addLayout(pulsanti);
    connect(btnOk, &QPushButton::clicked, this, [this] { protetto([this] { btnOkClick(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { btnAnnullaClick(); });
    // Must come last, since it writes into editAnno.
    FormCreate();
}

void TFormStampaElencoFatture::FormCreate() {
    editAnno->setText(QString::number(KvaDBUtils::GetAnnoEsercizio(ConnessionePrincipale())));
}

void TFormStampaElencoFatture::btnOkClick() {
    // The three texts are converted before the query, so a bad one stops the run with primo_ and
    // ultimo_ unchanged.
    const int anno = numeroIntero(editAnno);
    const int da = numeroIntero(editDalNumero);
    const int a = numeroIntero(editAlNumero);
    Connection& db = ConnessionePrincipale();
    // An aggregate without GROUP BY returns one row even when nothing matches, so row 0 can be
    // read and the nulls become 0. Asking for 10 to 50 when the year has 12 to 47 gives 12 and 47.
    const RowSet r = db.query("SELECT min(numero_fattura) AS primo, max(numero_fattura) AS ultimo"
                              " FROM fatture_vendita WHERE anno = :anno AND numero_fattura BETWEEN :da AND :a",
                              {{"anno", anno}, {"da", da}, {"a", a}});
    primo_ = r.at(0, "primo").isNull() ? 0 : r.at(0, "primo").asInteger();
    ultimo_ = r.at(0, "ultimo").isNull() ? 0 : r.at(0, "ultimo").asInteger();
    TMDStampaFatture stampa(db);
    stampa.StampaFatturePerNumero(this, primo_, ultimo_, anno, true);
    accept();
}

void TFormStampaElencoFatture::btnAnnullaClick() { reject(); }
