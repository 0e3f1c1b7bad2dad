/*
 * Lets the user tick machines of one area, choose a maintenance type and two dates, and turns them
 * into a job order. The constructor leaves both combos empty, so Inizializza must be called before
 * the window is used; it fills them and loads the first area's machines. CaricaRisorse refills
 * risorse_ through the grid's model, and the ticks live in that row set's check field. Conferma
 * collects them, passes everything to ms::crea and opens the new job order.
 */
#include "maintenance/straordinaria/TFormCreaManutenzioneStraordinaria.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Connection.h"
#include "maintenance/straordinaria/ManutenzioneStraordinaria.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ms = manutenzioneStraordinaria;

TFormCreaManutenzioneStraordinaria::TFormCreaManutenzioneStraordinaria(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("FormCreaManutenzioneStraordinaria");
    setWindowTitle("Crea Manutenzione Straordinaria");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* centro = new QWidget(this);
    setCentralWidget(centro);
    auto* v = new QVBoxLayout(centro);
    auto* dati = new QGroupBox("Dat iManutenzione Straordinaria", centro);
    auto* form = new QFormLayout(dati);
    const QDate oggi = ConnessionePrincipale().oggi();
    editDataAvvio = new QDateEdit(oggi, dati);
    editDataChiusura = new QDateEdit(oggi, dati);
    editDataAvvio->setCalendarPopup(true);
    editDataChiusura->setCalendarPopup(true);
    lkAree = new QComboBox(dati);
    lkTipoManutenzione = new QComboBox(dati);
    form->addRow("Data Avvio Commessa", editDataAvvio);
    form->addRow("Data Chiusura Prevista", editDataChiusura);
    form->addRow("Area ", lkAree);
    form->addRow("Tipo Manutenzione", lkTipoManutenzione);
    v->addWidget(dati);
    auto* box = new QGroupBox("Risorse Tecnologiche Associate alla Manutenzione", centro);
    auto* vb = new QVBoxLayout(box);
    gridRisorse = new KvaGriglia(box, "gridRisorse");
    // The other columns are closed to editing one by one, which leaves the tick as the user's only
    // input in this grid.
    gridRisorse->modello()->impostaColonne(
        {{.campo = "check", .didascalia = "Sel.", .larghezza = 40},
         {.campo = "codice_risorsa_tecnologica", .didascalia = "Codice", .modificabile = false, .larghezza = 90},
         {.campo = "descrizione_risorsa_tecnologica", .didascalia = "Descrizione Risorsa", .modificabile = false,
          .larghezza = 240},
         {.campo = "codice_gruppo_risorse_tecnologiche", .didascalia = "Gruppo", .modificabile = false,
          .larghezza = 80},
         {.campo = "codice_area", .didascalia = "Area", .modificabile = false, .larghezza = 60}});
    gridRisorse->impostaRowSet(&risorse_);
    // Looks at the tick in the row set itself, so the highlighted rows are the same ones
    // GetRisorseSelezionate will return.
    gridRisorse->modello()->impostaStileRiga([this](int r) {
        return risorse_.at(r, "check").asBoolean() ? QStringLiteral("cxStyleRisorsaTecnologicaSelezionata")
                                                   : QString();
    });
    vb->addWidget(gridRisorse);
    v->addWidget(box, 1);
    auto* pulsanti = new QHBoxLayout;
    btnConferma = new QPushButton("Conferma", centro);
    btnAnnulla = new QPushButton("Annulla", centro);
    pulsanti->addStretch();
    pulsanti->addWidget(btnConferma);
    pulsanti->addWidget(btnAnnulla);
    v->addLayout(pulsanti);
    connect(btnConferma, &QPushButton::clicked, this, [this] { eseguiGestito([this] { Conferma(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QWidget::close);
    connect(lkAree, &QComboBox::currentIndexChanged, this, [this] { eseguiGestito([this] { CaricaRisorse(); }); });
    resize(640, 560);
}

void TFormCreaManutenzioneStraordinaria::Inizializza() {
    Connection& db = ConnessionePrincipale();
    const RowSet aree = db.query("SELECT codice_area, nome_area FROM aree ORDER BY codice_area");
    const RowSet classi = db.query("SELECT codice_classe_articolo, nome_classe_articolo FROM classi_articolo"
                                   " WHERE id_tipo_classe_articolo = 1 ORDER BY codice_classe_articolo");
    {
        // Filling the combo would otherwise fire currentIndexChanged and load the machines before
        // the rest is ready. The blocker ends with this block, and the call at the end of the
        // method does the one load.
        const QSignalBlocker muto(lkAree);
        lkAree->clear();
        for (int i = 0; i < aree.rowCount(); ++i)
            lkAree->addItem(aree.at(i, "nome_area").asString(), aree.at(i, "codice_area").asString());
        lkAree->setCurrentIndex(aree.isEmpty() ? -1 : 0);
    }
    lkTipoManutenzione->clear();
    // The blank first entry makes the type a deliberate choice: left as it is, ms::crea refuses
    // the job for lack of a class.
    lkTipoManutenzione->addItem(QString(), QString());
    for (int i = 0; i < classi.rowCount(); ++i)
        lkTipoManutenzione->addItem(classi.at(i, "codice_classe_articolo").asString() + " - " +
                                        classi.at(i, "nome_classe_articolo").asString(),
                                    classi.at(i, "codice_classe_articolo").asString());
    const QDate oggi = db.oggi();
    editDataAvvio->setDate(oggi);
    editDataChiusura->setDate(oggi);
    CaricaRisorse();
}

// Replaces all rows, and risorseArea returns them unticked. Changing area therefore drops the
// ticks made so far, and one job covers machines of a single area.
void TFormCreaManutenzioneStraordinaria::CaricaRisorse() {
    gridRisorse->modello()->sostituisci(ms::risorseArea(ConnessionePrincipale(), lkAree->currentData().toString()));
    if (!risorse_.isEmpty()) gridRisorse->impostaRigaCorrente(0);
}

// Goes through the rows in grid data order, which is also the order of the codes in the two
// descriptions.
QStringList TFormCreaManutenzioneStraordinaria::GetRisorseSelezionate() const {
    QStringList l;
    for (int i = 0; i < risorse_.rowCount(); ++i)
        if (risorse_.at(i, "check").asBoolean()) l << risorse_.at(i, "codice_risorsa_tecnologica").asString();
    return l;
}

// If ms::crea throws, for instance because no machine is ticked, neither the opening nor the close
// is reached, and the window stays with what was entered.
QString TFormCreaManutenzioneStraordinaria::Conferma() {
    const ms::Creata c = ms::crea(ConnessionePrincipale(), lkTipoManutenzione->currentData().toString(),
                                  GetRisorseSelezionate(), editDataAvvio->date(), editDataChiusura->date());
    // The new window gets this form's parent as owner, not this form, which is about to close and
    // be deleted together with its children. By now the job is committed, so it can be read back
    // by its code.
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().crea("TFormCommesseManutenzione", parentWidget()))) {
        f->show();
        f->ApriPerModifica({c.commessa});
    }
    // Deletion on close is deferred by Qt to the event loop, and the returned code comes from a
    // local, so the return is still valid.
    close();
    return c.commessa;
}
