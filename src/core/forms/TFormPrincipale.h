#pragma once
#include "core/RegistroFinestre.h"
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"
#include <QHash>
#include <QList>
#include <QStringList>

class QLabel;
class QMenu;
class QTimer;

// The main window: the menu of every business window, the status bar with
// the login's data and the company picture that slides in after login. When
// first shown it runs the login, then builds the parts of the menu that come
// from the database (extension programs and stored queries). Closing it ends
// the program.
//
// Every menu entry and submenu is a QAction whose objectName is its component
// name. An entry opens its window through the window registry by class name;
// an entry whose window is not registered is hidden, and so is a submenu with
// nothing to show. A hidden entry is also disabled, and an action none of
// whose entries is shown is disabled, so no shortcut runs it.
class TFormPrincipale : public TFormKanvatra {
    Q_OBJECT
public:
    // The service a stored-query entry runs: the query builder's "Avvia
    // Interrogazione con Report" on the stored query `nomeQuery`, with the main
    // window as owner. Entries stay hidden until it is registered.
    static const QString ServizioInterrogazione;
    using FirmaInterrogazione = void(QWidget* owner, const QString& nomeQuery);

    // The five items a disconnected window keeps.
    static const QStringList VociAvvio;

    explicit TFormPrincipale(QWidget* parent = nullptr);

    // Written by the login: the database matches this build, or the user
    // accepted the mismatch where the installation allows it.
    bool VersioneAccettata = false;

    // The first showing: login, then the menu parts from the database and the
    // update check. Runs once, right after the window first appears.
    void FormShow();
    void actLogInDatabaseExecute();
    void Disconnetti();

    void ControllaEstensioni();
    void EstensioneClick(int indice);
    void CreaMenuInterrogazioni();
    // Walks (and creates) the submenus named by the parts of `caption` before
    // its last "/", starting from `inizio`; `caption` is left with its last part.
    QMenu* TrovaSottomenu(QMenu* inizio, QString& caption);
    void InterrogazioneClick(int riga);

    void FormKeyPress(QChar tasto);
    void TimerLogoLoginTimer();

    // For the windows and tests that look at the main window.
    QString TestoPannello(int indice) const;
    QAction* Azione(const QString& nome) const;   // an action of the action list ("actClienti")
    QMenu* Menu(const QString& nome) const;       // a submenu ("menuMagazzino")
    QStringList VociVisibili() const;             // names of the bar items shown now
    QLabel* ImmagineLogo() const { return ImageLogoLogIn_; }
    QTimer* TimerLogo() const { return TimerLogoLogin_; }
    bool Chiusa() const { return chiusa_; }

signals:
    // The window closed: the program ends.
    void finestraChiusa();

protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void impostaVisibilitaVoce(QAction* voce, bool visibile) override;

private:
    struct Comando {
        QString classe;                       // registry name; empty = handled by the window itself
        Apertura apertura = Apertura::S;
        bool proprietarioApplicazione = false;
    };
    enum class TipoVoce { Sottomenu, Comando, Inerte, Estensione, Interrogazione };

    void creaAzioni();
    void creaMenu();
    void registraComponenti();
    void creaBarraDiStato();
    QMenu* sottomenu(QWidget* dove, const QString& caption, const QString& nome);
    QAction* voce(QMenu* menu, const QString& caption, const QString& nome, const QString& azione = {});
    QAction* voceFuoriMenu(const QString& nome, const QString& azione);
    void aggiungiVoce(QAction* voce, TipoVoce tipo);
    QAction* voceDi(const QString& nome) const;

    void esegui(QAction* azione);
    bool disponibile(QAction* voce) const;
    bool visibileLogica(QAction* voce) const { return visibili_.value(voce, false); }
    void impostaVisibile(QAction* voce, bool visibile);
    void aggiornaMenu();

    void impostaPannello(int indice, const QString& testo);
    void avviaLogo();
    void posizionaLogo();

    QList<QAction*> voci_;                    // every bar item, in creation order
    QHash<QAction*, TipoVoce> tipi_;
    QHash<QAction*, bool> visibili_;          // what login, rights and handlers decided
    QHash<QAction*, QAction*> azioneDi_;      // bar item -> its action
    QHash<QAction*, Comando> comandi_;        // action -> what it opens
    QList<QAction*> azioni_;                  // the action list
    QHash<QString, QMenu*> menu_;
    QList<QAction*> vociFuoriMenu_;
    QStringList comandiEstensioni_;           // index = the entry's data
    RowSet queryQBLink_;

    QList<QLabel*> pannelli_;
    QLabel* ImageLogoLogIn_ = nullptr;
    QTimer* TimerLogoLogin_ = nullptr;
    QWidget* centrale_ = nullptr;
    bool logoArrivato_ = false;
    bool accessoConsentito_ = false;
    bool reportManagerAbilitato_ = false;
    bool mostrata_ = false;
    bool chiusa_ = false;
};
