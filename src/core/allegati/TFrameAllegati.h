#pragma once
#include "core/allegati/Allegati.h"
#include <QWidget>

struct DatiAllegato;

class QAction;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// The attachments panel that management windows embed: the documents linked
// to the host's current record, kept on the attachment FTP server under
// their ids. Every operation writes at once (its own unit of work); the frame
// takes no part in the host's save. The host calls Inizializza once and
// CaricaAllegati whenever its record changes, and chooses the side bar's
// actions with MostraAzioni.
class TFrameAllegati : public QWidget {
    Q_OBJECT
public:
    explicit TFrameAllegati(QWidget* parent = nullptr);

    // The host's link table and key columns; copies the FTP settings of the
    // data module (the frame keeps no credentials of its own).
    void Inizializza(const QString& tabellaLink, const QString& campoChiave,
                     const QString& campoChiaveSecondaria = {});
    // An empty key leaves the list as it was.
    void CaricaAllegati(const QString& chiave, const QString& chiaveSecondaria = {});
    // The host's record changed: its attachments; without a stored record (a
    // new one being entered, or none), an empty list and the frame disabled,
    // so nothing is linked to the record shown before.
    void MostraAllegatiDi(const QString& chiave);
    void CaricaElenco();

    // The side bar shows these actions (objectNames), in this order.
    void MostraAzioni(const QStringList& nomiAzioni);

    // Stores NomeFile (a full path) with TitoloDocumento and Provenienza;
    // false after the message "Inserimento File fallito".
    bool InserisciAllegatiEsterni();
    void ModificaAllegatiEsterni();
    void CollegaAllegato(int idFile);
    void InviaFileFTP(const QString& fileLocale, int idFile);
    // Downloads one document into the temporary folder under its own base
    // name; false (and `percorso` untouched) after the message.
    bool ScaricaFile(int idFile, const QString& nomeFile, QString& percorso, bool apri);
    // Every listed document; the local paths joined by ";".
    QString ScaricaTuttiGliAllegati();

    // What the side bar's actions and the grid do, callable by tests.
    void aggiungiAllegato();
    void rilasciaFile(const QStringList& percorsi);
    void modificaAllegato();
    void eliminaAllegato();
    void collegamento();
    void sfoglia();
    void apriAllegato(int riga);

    const QList<allegati::RigaAllegato>& elenco() const { return elenco_; }
    int rigaCorrente() const;
    void impostaRigaCorrente(int riga);
    QTreeWidget* griglia() const { return griglia_; }

    // The operation in progress, as the host may set it.
    int IdFile = 0;
    QString NomeFile;
    QString TitoloDocumento;
    int Provenienza = 0;

signals:
    // A file was added and committed.
    void OnFileAttached(TFrameAllegati* sender);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void chiediEInserisci(const DatiAllegato& iniziali);
    QAction* azione(const QString& nome, const QString& testo, const QKeySequence& tasti);
    void riempiGriglia();
    ftp::ClientFtp clientFtp() const;
    QString cartellaTemporanea() const;

    allegati::TabellaLegami tabella_;
    allegati::ChiaveRecord chiave_;
    ftp::Impostazioni ftp_;
    QList<allegati::RigaAllegato> elenco_;
    QToolBar* barra_;
    QTreeWidget* griglia_;
    QList<QAction*> azioni_;
};
