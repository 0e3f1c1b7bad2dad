#pragma once
#include <QString>
#include <QStringList>

// Kanvatra.INI as people write it: sections and keys are matched without
// regard to case, keys keep their spaces ("Debug SQL"), and rewriting a value
// leaves every other line, comment and key as it was.
class IniFile {
public:
    explicit IniFile(const QString& percorso);   // a missing file reads as empty

    QString leggi(const QString& sezione, const QString& chiave, const QString& predefinito = {}) const;
    // A value that is not a number gives the default.
    int leggiIntero(const QString& sezione, const QString& chiave, int predefinito) const;
    // Booleans are numbers: 0 false, any other number true.
    bool leggiBool(const QString& sezione, const QString& chiave, bool predefinito) const;

    void scrivi(const QString& sezione, const QString& chiave, const QString& valore);
    void scriviIntero(const QString& sezione, const QString& chiave, int valore) {
        scrivi(sezione, chiave, QString::number(valore));
    }
    bool salva() const;
    const QString& percorso() const { return percorso_; }

private:
    int rigaSezione(const QString& sezione) const;
    int rigaChiave(int inizioSezione, const QString& chiave) const;

    QString percorso_;
    QStringList righe_;
};
