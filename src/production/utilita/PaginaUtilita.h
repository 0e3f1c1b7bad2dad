#pragma once
#include "db/Decimal.h"
#include <QList>
#include <QWidget>
#include <functional>

class KvaGriglia;
class QComboBox;
class QPushButton;
class QLineEdit;
class RowSet;
struct ColonnaGriglia;

// A page of the bulk utilities wizard. The wizard adds its title and the
// buttons "Vai &Pagina Iniziale" and "&Esci"; the page fills itself on Entra
// and lets go of its lists on Lascia.
class PaginaUtilita : public QWidget {
    Q_OBJECT
public:
    explicit PaginaUtilita(QWidget* parent = nullptr) : QWidget(parent) {}
    ~PaginaUtilita() override;
    virtual QString Titolo() const = 0;
    virtual QString Sottotitolo() const { return {}; }
    virtual void Entra() {}
    virtual void Lascia() {}

    // A push button that is never the default one.
    static QPushButton* pulsante(QWidget* parent, const QString& nome, const QString& testo);

protected:
    // Runs a user's action: a refused check is shown as "Informazione" (the
    // pages' messages), any other error reaches the application's handler.
    void esegui(const std::function<void()>& azione);
    // Binds a button's click to `azione` through esegui.
    void collega(QObject* bottone, const std::function<void()>& azione);
    // The number typed in an edit ("," or "." as separator); 0 when it is not one.
    static Decimal numero(const QLineEdit* edit);
    // A blank choice and one per row's `campo`, each with its code as data;
    // the choice made before stays when it is still there. No change signal.
    static void riempiCodici(QComboBox* scelta, const RowSet& righe, const QString& campo);
    // A grid over `lista` (a member of the page) with these columns.
    KvaGriglia* griglia(QWidget* parent, const QString& nome, RowSet* lista,
                               std::vector<ColonnaGriglia> colonne);
    // Sets or clears the check column on every row, keeping the focused row.
    static void selezionaTutte(KvaGriglia* g, RowSet& lista, bool valore, const QString& colonna);

private:
    QList<KvaGriglia*> griglie_;
};
