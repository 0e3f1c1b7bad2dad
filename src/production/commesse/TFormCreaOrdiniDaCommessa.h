#pragma once
#include "db/RowSet.h"
#include <QDialog>
#include <QVariantList>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TFrameRegistroSpallaConFiltro;
struct PayloadRegistro;

// The dialog that makes a customer order (or a row of the customer's order
// with the given reference) from a job order and ties the job order to it.
// Rules: CreaOrdiniDaCommessa.h. The caller sets IdPPP, calls
// ApriPerInserimento with [job-order code] and runs it modally; Accepted
// after a creation, the dialog stays open after a refusal or an error.
class TFormCreaOrdiniDaCommessa : public QDialog {
    Q_OBJECT
    Q_PROPERTY(qint64 IdPPP READ IdPPP WRITE setIdPPP)
public:
    explicit TFormCreaOrdiniDaCommessa(QWidget* owner = nullptr);
    ~TFormCreaOrdiniDaCommessa() override;

    qint64 IdPPP() const { return idPPP_; }
    void setIdPPP(qint64 id) { idPPP_ = id; }

    Q_INVOKABLE void ApriPerInserimento(const QVariantList& Parametri);
    // "Conferma Creazione"; true when the order row was created.
    bool cxButton1Click();
    // An active order dropped on "Riferimento Ordine": its reference and customer.
    bool rilascioRiferimento(const PayloadRegistro& payload);

    QLineEdit* edCommessa;
    QLineEdit* edCodiceArticolo;
    QLineEdit* edRevisione;
    QLineEdit* edQuantitaTotale;
    QPlainTextEdit* memoDescrizioneOrdine;
    QLineEdit* editRiferimentoOrdine;
    QComboBox* cbCausale;
    QComboBox* cbCliente;
    QPushButton* cxButton1;
    QPushButton* btnAnnulla;
    TFrameRegistroSpallaConFiltro* frameRegistroOrdiniAttivi;

private:
    void caricaElenchi();

    RowSet commessa_;
    QVariant versioneCommessa_;   // as read with commessa_ (TipoCommessa)
    qint64 idPPP_ = 0;
};
