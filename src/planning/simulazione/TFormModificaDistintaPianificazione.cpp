/*
 * Lets the user edit, replace or restore the BOM copy that belongs to one simulated job order.
 * CaricaDistintaCommessa has to run first: it stores the job order code that the import and
 * restore commands use later, fills the heading and loads the embedded BOM frame. That frame and
 * the import dialog are created by name through the window registry and driven through invoked
 * methods and properties, so this code does not depend on their classes. Changes still open in the
 * frame are saved when the dialog ends.
 */
#include "planning/simulazione/TFormModificaDistintaPianificazione.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <memory>

namespace {

// Calls a frame method by name through Qt's meta-object system. The result is false when there is
// no frame or no method with that name and those argument types, so a changed signature shows up
// at run time and not when compiling. The direct connection makes the call finish before this
// returns.
bool mdpInvoca(QWidget* frame, const char* metodo, QGenericArgument a = {}, QGenericArgument b = {},
               QGenericArgument c = {}) {
    return frame && QMetaObject::invokeMethod(frame, metodo, Qt::DirectConnection, a, b, c);
}

QPushButton* mdpPulsante(QWidget* parent, const QString& testo, const char* nome) {
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

}  // namespace

TFormModificaDistintaPianificazione::TFormModificaDistintaPianificazione(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TFormModificaDistintaPianificazione"));
    setWindowTitle(QStringLiteral("Modifica Commessa in Pianificazione"));
    auto* layout = new QVBoxLayout(this);
    auto* testata = new QHBoxLayout;
    testata->addWidget(new QLabel(QStringLiteral("Articolo"), this));
    editArticolo = new QLineEdit(this);
    editArticolo->setObjectName(QStringLiteral("editArticolo"));
    editArticolo->setReadOnly(true);
    testata->addWidget(editArticolo);
    editRevisione = new QSpinBox(this);
    editRevisione->setObjectName(QStringLiteral("editRevisione"));
    // -1 stands for a job order without a revision, so the range has to include it; otherwise the
    // spin box would turn it into the lowest allowed value.
    editRevisione->setRange(-1, 9999);
    testata->addWidget(editRevisione);
    btnImportaDistinta = mdpPulsante(this, QStringLiteral("Importa Distinta..."), "btnImportaDistinta");
    btnRipristinaDistinta = mdpPulsante(this, QStringLiteral("Ripristina Distinta"), "btnRipristinaDistinta");
    btnProsegui = mdpPulsante(this, QStringLiteral("Prosegui"), "btnProsegui");
    testata->addWidget(btnImportaDistinta);
    testata->addWidget(btnRipristinaDistinta);
    testata->addStretch();
    testata->addWidget(btnProsegui);
    layout->addLayout(testata);
    auto* gruppo = new QGroupBox(this);
    auto* interno = new QVBoxLayout(gruppo);
    // The registry may have no such frame. The dialog then opens with an empty group, and
    // mdpInvoca skips the calls meant for it.
    frameDistinta_ = registroFinestre().creaFrame(QStringLiteral("TFrameDistintaBase"), gruppo);
    if (frameDistinta_) interno->addWidget(frameDistinta_);
    layout->addWidget(gruppo, 1);
    btnImportaDistinta->setVisible(registroFinestre().haFinestra(QStringLiteral("TFormImportDistinta")));
    connect(btnImportaDistinta, &QPushButton::clicked, this, [this] { ImportaDistinta(); });
    connect(btnRipristinaDistinta, &QPushButton::clicked, this, [this] { RipristinaDistinta(); });
    connect(btnProsegui, &QPushButton::clicked, this, &QDialog::accept);
    resize(QSize(1000, 650));
}

void TFormModificaDistintaPianificazione::CaricaDistintaCommessa(const QString& codiceCommessa) {
    // Kept because ImportaDistinta and RipristinaDistinta take their target job order from here.
    codiceCommessa_ = codiceCommessa;
    const RowSet c = ConnessionePrincipale().query(
        "SELECT codice_articolo, revisione_articolo FROM commesse WHERE codice_commessa = :codice",
        {{"codice", codiceCommessa}});
    editArticolo->setText(c.isEmpty() ? QString() : c.at(0, "codice_articolo").asString());
    // An unknown job order and a NULL revision both show as -1, so that NULL is not mistaken for
    // revision 0.
    editRevisione->setValue(c.isEmpty() || c.at(0, "revisione_articolo").isNull()
                                ? -1
                                : c.at(0, "revisione_articolo").asInteger());
    mdpInvoca(frameDistinta_, "ImpostaDistinta", Q_ARG(int, 1), Q_ARG(QString, codiceCommessa), Q_ARG(int, 0));
    mdpInvoca(frameDistinta_, "CaricaDistinta", Q_ARG(QString, codiceCommessa), Q_ARG(int, 0), Q_ARG(bool, false));
}

void TFormModificaDistintaPianificazione::ApriDistintaCommessa(const QString& codiceCommessa) {
    CaricaDistintaCommessa(codiceCommessa);
    exec();
}

void TFormModificaDistintaPianificazione::ImportaDistintaSuCommessa(const QString& codiceArticolo,
                                                                    int revisioneArticolo,
                                                                    const QString& codiceCommessa) {
    Connection& db = ConnessionePrincipale();
    // Only database errors are caught; other exceptions reach the caller. Since the method reports
    // no outcome, both callers reload the frame afterwards, which shows what the database really
    // holds.
    try {
        UnitOfWork uow(db);
        db.exec("SELECT bom_importa_distinta_articolo_su_commessa(:codice_commessa, :codice_articolo,"
                " :revisione_articolo)",
                {{"codice_commessa", codiceCommessa},
                 {"codice_articolo", codiceArticolo},
                 {"revisione_articolo", revisioneArticolo}});
        uow.commit();
    } catch (const EDatabaseError&) {
        // As the dialog always did: a refused import leaves the copy as it was.
    }
}

void TFormModificaDistintaPianificazione::ImportaDistinta() {
    if (KvaMessageDialog::MessaggioDlg(QStringLiteral("Attenzione: i dati della distinta base corrente verranno persi!\r\n"
                                         "Si desidera proseguire?"),
                          KvaMessageDialog::TipoAttenzione, KvaMessageDialog::Si | KvaMessageDialog::No) == KvaMessageDialog::EsitoNo)
        return;
    // The unique_ptr destroys the dialog on every way out of this method, although it also has
    // this window as parent. The chosen values must therefore be read before the method ends.
    std::unique_ptr<QWidget> finestra(registroFinestre().crea(QStringLiteral("TFormImportDistinta"), this));
    auto* scelta = qobject_cast<QDialog*>(finestra.get());
    if (!scelta) return;
    // The article and revision being edited go in as properties, and the choice comes back the
    // same way after the dialog is accepted.
    scelta->setProperty("CodiceArticoloDestinazione", editArticolo->text());
    scelta->setProperty("RevisioneDestinazione", editRevisione->value());
    if (scelta->exec() != QDialog::Accepted) return;
    ImportaDistintaSuCommessa(scelta->property("CodiceArticoloScelto").toString(),
                              scelta->property("RevisioneScelta").toInt(), codiceCommessa_);
    mdpInvoca(frameDistinta_, "CaricaDistinta", Q_ARG(QString, codiceCommessa_), Q_ARG(int, 0), Q_ARG(bool, false));
}

void TFormModificaDistintaPianificazione::RipristinaDistinta() {
    // Imports the BOM of the article in the heading again. The revision comes from the spin box,
    // which can be edited, so it may differ from the one loaded with the job order.
    ImportaDistintaSuCommessa(editArticolo->text(), editRevisione->value(), codiceCommessa_);
    mdpInvoca(frameDistinta_, "RicaricaDistinta");
}

void TFormModificaDistintaPianificazione::done(int esito) {
    // QDialog passes both accept and reject through done, so modified BOM data is saved after
    // Prosegui and also when the dialog is dismissed with Esc. The save comes before the base
    // call, while the dialog is still open.
    if (frameDistinta_ && frameDistinta_->property("DistintaModificata").toBool())
        mdpInvoca(frameDistinta_, "SalvaDistinta");
    QDialog::done(esito);
}
