#pragma once
#include "core/querybuilder/DefinizioneInterrogazione.h"
#include "core/querybuilder/ScritturaModificabile.h"
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Connection;
class KvaGriglia;
class QAction;
class QLabel;
class QPushButton;
class QToolBar;
class QToolButton;
class RowSet;

// The editable grid of a stored query's rows ("Edita dati").
class TFormQueryDebugEdit : public QDialog {
    Q_OBJECT
public:
    // The operation a button column calls: its name and the values, as
    // texts, of the row's fields the column names.
    using GestoreAzioni = std::function<void(const QString& operazione, const QStringList& valori)>;

    // What the window works on, all given by the query builder.
    struct Contesto {
        RowSet* query = nullptr;            // the run's main rows (not owned)
        std::function<void()> rileggi;      // re-reads the main rows ("Aggiorna Dati")
        std::function<void()> stampa;       // the builder's preview; empty: "Stampa" does nothing
        GestoreAzioni gestore;              // empty: button columns do nothing
    };

    explicit TFormQueryDebugEdit(QWidget* owner = nullptr);
    ~TFormQueryDebugEdit() override;

    // Remembers the connection and the XML definition.
    void Imposta(Connection& db, const QString& definizione);
    // Builds the columns, applies the definition and shows the window
    // modally. A broken EditableTable raises EKvaError before it shows.
    int Mostra(const Contesto& contesto);

    // Everything Mostra does but showing: binds the rows, builds the
    // columns, applies the definition and decides how rows are written
    // (read-only, with the reason in lblNonModificabile, when they cannot be).
    void Prepara(const Contesto& contesto);

    // Writes the pending rows now. With the definition's statements a
    // failure cancels them and shows the database's text (false); by key the
    // error is raised and the rows stay pending.
    bool ApplicaAggiornamenti();
    bool modificheInSospeso() const;
    const interrogazioni::ScritturaModificabile& scrittura() const { return scrittura_; }
    // GridMode of the definition. Our grid always holds every row: the flag
    // is kept for whoever reads the definition back.
    bool modalitaGriglia() const { return modalitaGriglia_; }

    // Handlers, as the buttons and keys call them.
    void btnClonaRigaClick();
    void btnAggiornaClick();
    void cxButton1Click();
    void PulsanteClick(const QString& campo);   // the ellipsis of a button column
    void aggiungiRiga();                        // navigator "append"
    void eliminaRiga();                         // navigator "delete": written at once

    // The text a lookup column shows for a stored value (the first list
    // field of the matching list row), and the list itself as it stands.
    QString testoLookup(const QString& campo, const QVariant& valore) const;
    const RowSet* listaLookup(const QString& campo) const;
    struct Lookup;   // a lookup column's list
    const Lookup* lookupDi(const QString& campo) const;

    // Components, by the names the rights and the tests use.
    QLabel* lblNonModificabile;
    KvaGriglia* gridDati;
    QToolButton* btnClonaRiga;
    QAction* actClonaRiga;   // Ctrl+K
    QPushButton* BitBtn1;
    QToolBar* cxDBNavigator1;
    QAction* actPrimo;
    QAction* actPrecedente;
    QAction* actSuccessivo;
    QAction* actUltimo;
    QAction* actAggiungi;
    QAction* actElimina;
    QAction* actRileggi;
    QPushButton* btnAggiorna;
    QPushButton* cxButton1;
    QPushButton* btnAzioni;

protected:
    // Every way of closing (OK, Esc, the close box) passes here:
    // FormCloseQuery's question about unsaved rows.
    void done(int esito) override;

private:
    void costruisciColonne();
    void applicaDefinizione(const std::vector<interrogazioni::TabellaModificabile>& tabelle);
    void applicaCampo(const interrogazioni::CampoModificabile& campo);
    void decidiScrittura(const std::vector<interrogazioni::TabellaModificabile>& tabelle);
    void rigaCambiata(int riga);
    void rileggiLookupCollegati();
    void rileggiLookup(Lookup& l);
    void dopoLaScrittura();
    void vaiA(int riga);
    void segnalaErrori(const std::function<void()>& azione);
    bool puoChiudere();
    Lookup* lookup(const QString& campo) const;
    const interrogazioni::CampoModificabile* campoDefinito(const QString& campo) const;

    Connection* db_ = nullptr;
    QString definizione_;
    Contesto contesto_;
    interrogazioni::ScritturaModificabile scrittura_;
    std::vector<interrogazioni::CampoModificabile> campi_;   // the field elements applied, in order
    std::vector<std::unique_ptr<Lookup>> lookup_;
    bool modalitaGriglia_ = true;
    int rigaAttuale_ = -1;
    bool inScrittura_ = false;
};
