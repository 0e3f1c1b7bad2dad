#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class TFrameRegistroSpalla;

// "Elenco Articoli Con Distinta Base": the user chooses the article BOM to be
// copied onto another article. The caller sets CodiceArticoloDestinazione and
// RevisioneDestinazione (-1: no revision yet), runs the dialog modally and,
// when it is accepted, reads IdDistintaScelta with CodiceArticoloScelto and
// RevisioneScelta; the copy is the caller's. The BOM shown is read-only.
class TFormImportDistinta : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString CodiceArticoloDestinazione MEMBER CodiceArticoloDestinazione)
    Q_PROPERTY(int RevisioneDestinazione MEMBER RevisioneDestinazione)
    Q_PROPERTY(int IdDistintaScelta READ IdDistintaScelta)
    Q_PROPERTY(QString CodiceArticoloScelto READ CodiceArticoloScelto)
    Q_PROPERTY(int RevisioneScelta READ RevisioneScelta)
public:
    static inline const QString TestoStessaDistinta =
        QStringLiteral("Attenzione: la distinta base scelta\r non può coincidere con quella di destinazione!");

    explicit TFormImportDistinta(QWidget* owner = nullptr);

    QString CodiceArticoloDestinazione;
    int RevisioneDestinazione = -1;
    int IdDistintaScelta() const { return idDistinta_; }
    QString CodiceArticoloScelto() const { return codice_; }
    int RevisioneScelta() const { return revisione_; }

    // Shows the article revision and its BOM (the registry calls it when its
    // focused row changes).
    void ApriPerModifica(const QString& codiceArticolo, int revisione);
    // "&Importa Distinta Base".
    void ImportaDistintaBase();

    TFrameRegistroSpalla* frameRegistroArticoli;
    QWidget* frameDistintaBase = nullptr;   // nullptr while the BOM frame is not registered
    QAction* actImportaDistintaBase;
    QAction* actEsci;
    QLineEdit* editArticolo;
    QLineEdit* editDescrizione;
    QLineEdit* editRevisione;
    QLineEdit* editClasseArticolo;
    QLineEdit* editIdDistinta;
    QLineEdit* editCategoriaMerceologica;
    QPlainTextEdit* memoNote;

private:
    QWidget* creaPannelloArticolo();
    void creaRegistro();
    void rigaRegistroCambiata(int riga);
    void protetto(const std::function<void()>& azione);

    QString codice_;
    int revisione_ = -1;
    int idDistinta_ = 0;
};
