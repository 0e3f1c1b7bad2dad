#pragma once
#include "db/Params.h"
#include "db/Sql.h"
#include <QDialog>
#include <QStringList>

class Connection;
class TcxKvaCustomListView;

// The check-list chooser: the caller loads the choices (CaricaScelte), shows
// the window modally (MostraModale) and on OK reads the ticked codes
// (ScelteSelezionate). One instance serves the whole run (FormScelteListBoxCheck());
// the list is not emptied between uses, so a caller that reuses it calls
// lvScelte->Svuota() first.
class TFormScelteListBoxCheck : public QDialog {
    Q_OBJECT
public:
    explicit TFormScelteListBoxCheck(QWidget* owner = nullptr, Connection* db = nullptr);
    ~TFormScelteListBoxCheck() override;

    // Runs `sql` (fixed text of the program, its values in `parametri`) and
    // adds its rows: column 0 the code, column 1 the description, captions
    // "Fase" and "Attivita - Descrizione", key field "fase". With
    // SelezionaTutto every item is ticked.
    void CaricaScelte(const TestoSql& sql, bool SelezionaTutto, const Params& parametri = {});
    // The ticked codes, in list order.
    QStringList ScelteSelezionate() const;

    // Shows the window modally, asking the dialog seam first (request
    // "scelte_lista": titolo, valori "codici", "descrizioni" and
    // "selezionati", the ticked codes). A scripted answer is a list of codes
    // (OK with exactly those ticked), an int result (QDialog::Accepted or
    // Rejected, the ticks as they are), or nothing (Annulla). Returns
    // QDialog::Accepted (1) for OK.
    int MostraModale();

    TcxKvaCustomListView* lvScelte;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    Connection& db() const;
    int rispostaScriptata(const QVariant& risposta);

    Connection* db_;
};

// The instance kept for the whole run: the one start-up made, or one made
// on first use.
TFormScelteListBoxCheck* FormScelteListBoxCheck();
