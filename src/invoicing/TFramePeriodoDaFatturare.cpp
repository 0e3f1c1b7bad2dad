/*
 * Offers a start date, an end date and a list of presets, and reports a request to search.
 * Choosing a preset works out its dates from the main connection's current date and writes them
 * into the two fields, without starting a search. Only the button emits trova. Dal and Al read the
 * fields at the time of the call, so edits made by hand count as well.
 */
#include "invoicing/TFramePeriodoDaFatturare.h"
#include "core/KvaEditData.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

// The position of a text is the number Periodo receives, so a change of order here needs the same
// change in its cases.
const QStringList TFramePeriodoDaFatturare::Periodi{"Mese corrente", "Mese Precedente", "Ultimo semestre",
                                                    "Anno precedente", "Anno corrente"};

// Month steps start from the first of the month, so a day such as the 31st causes no trouble; a
// month's end is the day before the next one begins. On 15 March 2024, item 1 gives 1 to 29
// February.
std::pair<QDate, QDate> TFramePeriodoDaFatturare::Periodo(int voce, const QDate& oggi) {
    const QDate mese(oggi.year(), oggi.month(), 1);
    const int anno = oggi.year();
    switch (voce) {
    case 0: return {mese, mese.addMonths(1).addDays(-1)};
    case 1: return {mese.addMonths(-1), mese.addDays(-1)};
    // Six months counting the current one: in March 2024, from 1 October 2023 to 31 March 2024.
    case 2: return {mese.addMonths(-5), mese.addMonths(1).addDays(-1)};
    case 3: return {QDate(anno - 1, 1, 1), QDate(anno - 1, 12, 31)};
    case 4: return {QDate(anno, 1, 1), QDate(anno, 12, 31)};
    // An index outside the list, such as -1, gives two invalid dates.
    default: return {};
    }
}

TFramePeriodoDaFatturare::TFramePeriodoDaFatturare(QWidget* parent, const QString& nome) : QFrame(parent) {
    setObjectName(nome);
    auto* g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    edDal = new KvaEditData(this);
    edDal->setObjectName("edDal");
    edAl = new KvaEditData(this);
    edAl->setObjectName("edAl");
    cbPeriodo = new QComboBox(this);
    cbPeriodo->setObjectName("cbPeriodo");
    cbPeriodo->addItems(Periodi);
    // Starts with no preset chosen. The activated signal comes from the user's choice, also when
    // the same item is picked again, so this call does not fill the dates.
    cbPeriodo->setCurrentIndex(-1);
    btnTrova = new QPushButton("Trova", this);
    btnTrova->setObjectName("btnTrova");
    g->addWidget(new QLabel("Dal", this), 0, 0);
    g->addWidget(edDal, 0, 1);
    g->addWidget(new QLabel("Al", this), 0, 2);
    g->addWidget(edAl, 0, 3);
    g->addWidget(cbPeriodo, 1, 0, 1, 3);
    g->addWidget(btnTrova, 1, 3);
    connect(cbPeriodo, &QComboBox::activated, this, [this](int voce) {
        const auto [dal, al] = Periodo(voce, ConnessionePrincipale().oggi());
        ImpostaDate(dal, al);
    });
    connect(btnTrova, &QPushButton::clicked, this, &TFramePeriodoDaFatturare::trova);
}

void TFramePeriodoDaFatturare::ImpostaDate(const QDate& dal, const QDate& al) {
    edDal->impostaData(dal);
    edAl->impostaData(al);
}

QDate TFramePeriodoDaFatturare::Dal() const { return edDal->data(); }
QDate TFramePeriodoDaFatturare::Al() const { return edAl->data(); }
