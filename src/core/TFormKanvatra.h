#pragma once
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <optional>

class QAction;
class QTabWidget;
class KvaReport;

// One registered component: a menu entry or toolbar item (QAction) or a
// control of the window, with its functional group and description.
struct TmanagedObject {
    QPointer<QObject> Componente;
    QString GruppoFunzionale;   // "COMMERCIALE", "PRODUZIONE;REPORTISTICA", ...
    QString Descrizione;
    QString Codice;             // the program area the right belongs to ("CICLO_PASSIVO"); may be empty
};

// Root of the program's business windows: the main window, the management
// forms and the planning, analysis and tool windows. A window registers its
// protectable components (their objectName is the name the rights tables
// use) and calls ApplicaDiritti where it wants the connected account's rights
// applied; nothing applies them by itself.
//
// The window is always a window of its own: the owner only decides its
// lifetime (an owned window is destroyed with its owner at the latest).
class TFormKanvatra : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormKanvatra(QWidget* owner = nullptr);

    // The window's component name (its objectName), the `nome_form` of the rights tables.
    QString NomeForm() const { return objectName(); }

    void RegistraComponente(QObject* componente, const QString& gruppoFunzionale, const QString& descrizione);
    void RegistraComponente(const QString& codice, QObject* componente, const QString& gruppoFunzionale,
                            const QString& descrizione);
    const QList<TmanagedObject>& ComponentiRegistrati() const { return componenti_; }

    // Registered components the account is granted stay as they are (a
    // control is enabled); the others are hidden. Unregistered components are
    // never touched. Database errors reach the caller.
    void ApplicaDiritti();

    // A control gets the enabled state; a menu entry or toolbar item keeps its own.
    void AbilitaComponente(QObject* componente, bool abilita);
    // A menu entry or toolbar item becomes visible or hidden (a hidden entry is
    // also disabled, so no shortcut runs it); a control gets the visibility,
    // and a page of a tab widget loses or gets back its tab.
    void MostraComponente(QObject* componente, bool visibile);
    // The tab widget `controllo` is a page of; nullptr for any other control.
    static QTabWidget* schedeDiPagina(QWidget* controllo);

    static bool ShiftPremuto();
    // Tests hold Shift here: the offscreen platform has no keyboard state.
    // std::nullopt goes back to the real keyboard.
    static void SimulaShift(std::optional<bool> premuto);

    // Prints (StampaDiretta), previews or, with Shift held, designs the stored
    // report `NomeReport` (extension dropped) through the window's report
    // object, whose datasets the window has set; MostraPagina2 false hides its
    // second page. Errors of the print reach the caller.
    void StampaReport(KvaReport* report, const QString& NomeReport, bool MostraPagina2, bool StampaDiretta);

protected:
    // How a menu entry or toolbar item is shown or hidden; a window that
    // derives its menu from more than one state (the main window) takes it over.
    virtual void impostaVisibilitaVoce(QAction* voce, bool visibile);
    // Called from showEvent: on the window's first show only, it takes
    // `quota` of the width and height of the screen's available area and
    // true is returned.
    bool dimensionaAllaPrimaApertura(double quota);
    // The same with a share of the width and one of the height.
    bool dimensionaAllaPrimaApertura(double quotaLarghezza, double quotaAltezza);

private:
    void mostraControllo(QWidget* controllo, bool visibile);

    QList<TmanagedObject> componenti_;
    bool dimensionata_ = false;
};
