// What the order window opens: the clone dialog, planning, the customer's and
// article's windows and the work tickets of a line. Windows of other parts of
// the program come from the window registry: one not registered yet keeps its
// button hidden.
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/PulsanteCella.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "production/commesse/StampaBolleIDPPP.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include <QAction>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <memory>

namespace {

// Adds the commands and cell buttons that lead from an order to other windows, with the handlers
// behind them. Target windows are named by class string and looked up in the window registry at
// run time. The customer and article handlers go through ApriFinestraCollegata, which opens a
// window and then moves it to a record; the clone dialog is created and called by method name, and
// work tickets are printed directly. creaCollegamenti needs the toolbar, customer field, line grid
// and navigation bar already built.
const QString ClassePianificazione = QStringLiteral("TFormPianificazioneProduzione");
const QString ClassePianificazioneAcquisti = QStringLiteral("TFormOrdiniClientePerPianificazioneAcquisti");
// Zero-based index into nbiAusiliario, so this is the fourth entry.
constexpr int VoceStampaStaccati = 3;   // the navigation bar's entry for the work tickets

}  // namespace

QAction* TFormOrdiniCliente::comandoCollegato(const char* nome, const QString& testo, const QString& classe,
                                              const std::function<void()>& esegui) {
    auto* a = new QAction(testo, this);
    a->setObjectName(nome);
    // The registry is asked once, at creation: a class must be registered before this point for
    // its command to show.
    a->setVisible(registroFinestre().haFinestra(classe));
    // Each command goes right before actEsci, so the commands appear in the order in which they
    // are created.
    barraGestione->insertAction(actEsci, a);
    // esegui is captured by copy because the parameter is a reference that may not outlive this
    // call.
    connect(a, &QAction::triggered, this, [this, esegui] { eseguiProtetto(esegui); });
    return a;
}

void TFormOrdiniCliente::creaCollegamenti() {
    const RegistroFinestre& registro = registroFinestre();
    actClonaOrdine = comandoCollegato("actClonaOrdine", "Clona Ordine", ClasseClonaOrdine,
                                      [this] { actClonaOrdineExecute(); });
    btnPianificazione =
        comandoCollegato("btnPianificazione", "Pianificazione", ClassePianificazione,
                         [this] { registroFinestre().apri(ClassePianificazione, this, Apertura::S); });
    btnStampaPianificazioneOrdini =
        comandoCollegato("btnStampaPianificazioneOrdini", "Pianifica Ordini per Acquisti", ClassePianificazioneAcquisti,
                         [this] { registroFinestre().apri(ClassePianificazioneAcquisti, this, Apertura::M); });

    // The shortcut at the right end of the customer code.
    if (registro.haFinestra("TFormClienti")) {
        QAction* cliente = editCodiceCliente->addAction(QIcon(), QLineEdit::TrailingPosition);
        cliente->setObjectName("btnApriCliente");
        cliente->setText("...");
        cliente->setToolTip("Apri Cliente");
        connect(cliente, &QAction::triggered, this, [this] { eseguiProtetto([this] { ApriCliente(); }); });
    }
    KvaRowSetModel* m = gridRighe->modello();
    m->modificaColonna(m->colonnaDi("link"),
                       [&registro](ColonnaGriglia& c) { c.visibile = registro.haFinestra("TFormArticoli"); });
    pulsanteCella::ImpostaColonna(gridRighe, "link",
                                  [this](int riga) { eseguiProtetto([this, riga] { ApriArticolo(riga); }); });

    // The navigation bar already owns this action; it is only given a text, shown and connected
    // here.
    QAction* staccati = FrameNavBarGrigliaRighe->nbiAusiliario[VoceStampaStaccati];
    staccati->setText("Stampa Staccati");
    staccati->setVisible(true);
    connect(staccati, &QAction::triggered, this, [this] { eseguiProtetto([this] { StampaStaccati(); }); });
}

QWidget* TFormOrdiniCliente::ApriFinestraCollegata(const QString& classe, const QString& campo,
                                                   const QVariant& valore, int indice) {
    QWidget* w = registroFinestre().apri(classe, this, Apertura::S);
    if (!w) return nullptr;
    // A window that is not a TFormGestione is still opened and returned, but it is not moved to
    // the record.
    if (auto* g = qobject_cast<TFormGestione*>(w)) g->PosizionaSuRecord(campo, valore, indice);
    return w;
}

void TFormOrdiniCliente::actClonaOrdineExecute() {
    const QVariant id = dati_.id();
    // A null or provisional id means the order has no definitive key yet that the clone could
    // start from.
    if (id.isNull() || gestione::eProvvisoria(id)) return;
    // The caller frees the dialog, whatever its outcome.
    std::unique_ptr<QWidget> dialogo(registroFinestre().crea(ClasseClonaOrdine, this));
    if (!dialogo) return;
    int nuovo = 0;
    // The dialog is known only as a QWidget, so the method is found by name and must be invokable
    // with an int and a QString, returning int. The direct connection runs it before the next
    // line, which a return value requires. If no method matches, nuovo stays 0 and the check below
    // ends the command.
    QMetaObject::invokeMethod(dialogo.get(), "ClonaOrdineCliente", Qt::DirectConnection, Q_RETURN_ARG(int, nuovo),
                              Q_ARG(int, Campo(id).asInteger()), Q_ARG(QString, editRiferimentoOrdineCliente->text()));
    // A result of 1000 stops here, while 1001 is located in the order registry.
    if (nuovo <= 1000) return;
    frameRegistroOrdini->RicaricaEPosiziona("id_ordine_cliente", nuovo);
}

void TFormOrdiniCliente::ApriCliente() {
    const QString cliente = dati_.codiceSoggetto();
    ApriFinestraCollegata("TFormClienti", "codice_soggetto", cliente, 1);
}

void TFormOrdiniCliente::ApriArticolo(int riga) {
    if (riga < 0 || riga >= dati_.righe.rowCount()) return;
    ApriFinestraCollegata("TFormArticoli", "codice_articolo", dati_.righe.at(riga, "codice_articolo").asString(), 1);
}

void TFormOrdiniCliente::StampaStaccati() {
    const int riga = gridRighe->rigaCorrente();
    // The range tests come before numero_riga is read, so with no current line or an index past
    // the end the row set is not touched.
    if (!dati_.vistaDettagli || riga < 0 || riga >= dati_.righe.rowCount() ||
        dati_.righe.value(riga, "numero_riga").isNull())
        return;
    TMDStampaBolleIDPPP stampa(this);
    stampa.StampaBolleRigaOrdineCliente(Campo(dati_.id()).asString(), dati_.righe.at(riga, "numero_riga").asInteger());
}
