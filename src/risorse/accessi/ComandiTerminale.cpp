/*
 * Sends commands to an access terminal and reads from the database the rules, terminal data and
 * programmed cards that go with them. invia picks the sender by command number; the sender turns
 * the parameters into frames and keeps the connection open through ComandiTerminaleConnessione
 * while they go out. A frame that is not confirmed or an unknown command gives false, while a rule
 * number that is malformed or not found throws EKvaValidation.
 */
#include "risorse/accessi/ComandiTerminale.h"
#include "core/IniFile.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "risorse/accessi/ProtocolloTerminali.h"
#include "risorse/accessi/TZeranticPresenze.h"

namespace pt = protocolloTerminali;

namespace comandiTerminale {

namespace {

// Keeps the terminal's connection open for one command, closing it whatever
// happens in between.
class ComandiTerminaleConnessione {
public:
    // If Connetti throws, the object was never constructed and the destructor does not run, so
    // Disconnetti is called only after a successful Connetti.
    explicit ComandiTerminaleConnessione(TZeranticPresenze& t) : t_(t) { t_.Connetti(); }
    ~ComandiTerminaleConnessione() { t_.Disconnetti(); }
    // A copy would disconnect the same terminal a second time.
    ComandiTerminaleConnessione(const ComandiTerminaleConnessione&) = delete;
    ComandiTerminaleConnessione& operator=(const ComandiTerminaleConnessione&) = delete;

private:
    TZeranticPresenze& t_;
};

// Turns a row into a rule with definite limits. The row must also carry the computed columns
// maschera_giorni and anno_oggi, which both queries below add.
Regola comandiTerminaleRegola(const RowSet& rs, int i) {
    Regola r;
    r.id = rs.at(i, "id_regola_accessi").asInteger();
    const Campo maschera = rs.at(i, "maschera_giorni");
    // A null mask or one that does not fit in a byte leaves giorniSettimana at the default of
    // Regola.
    if (!maschera.isNull() && maschera.asInteger() >= 0 && maschera.asInteger() <= 255)
        r.giorniSettimana = uint8_t(maschera.asInteger());
    const int anno = rs.at(i, "anno_oggi").asInteger();   // the database's year
    const bool qualsiasiPeriodo = rs.at(i, "qualsiasi_periodo").asBoolean();
    // The flag wins over stored dates, and a missing end is filled on its own. With anno_oggi
    // 2030, dal on 1 June and al null, the rule runs from 1 June to 31 December 2030.
    r.dal = qualsiasiPeriodo || rs.at(i, "dal").isNull() ? QDate(anno, 1, 1) : rs.at(i, "dal").asDate();
    r.al = qualsiasiPeriodo || rs.at(i, "al").isNull() ? QDate(anno, 12, 31) : rs.at(i, "al").asDate();
    const bool qualsiasiOrario = rs.at(i, "qualsiasi_orario").asBoolean();
    r.dalleOre = qualsiasiOrario || rs.at(i, "dalle_ore").isNull() ? QTime(0, 0) : rs.at(i, "dalle_ore").asTime();
    r.alleOre = qualsiasiOrario || rs.at(i, "alle_ore").isNull() ? QTime(23, 59) : rs.at(i, "alle_ore").asTime();
    return r;
}

int comandiTerminaleIdRegola(const QString& testo) {
    bool ok = false;
    // Spaces around the number are accepted, so " 12 " gives 12, while "12a" and an empty text
    // throw with the text as it was typed.
    const int id = testo.trimmed().toInt(&ok);
    if (!ok) throw EKvaValidation(QStringLiteral("Errore: Regola Accessi non valida: %1").arg(testo));
    return id;
}

bool inviaRegola(Connection& db, TZeranticPresenze& t, const QString& param1) {
    // Parsed before connecting, so a malformed number never opens the connection. A rule that is
    // not found throws later, and the guard then closes the connection.
    const int id = comandiTerminaleIdRegola(param1);
    ComandiTerminaleConnessione connessione(t);
    const auto r = leggiRegola(db, id);
    if (!r) throw EKvaValidation(QStringLiteral("Errore: Regola Accessi N° %1 non trovata").arg(id));
    return t.InviaRegolaAccesso(r->id, r->giorniSettimana, r->dal, r->al, r->dalleOre, r->alleOre);
}

bool inviaDataOra(Connection& db, TZeranticPresenze& t) {
    const QDateTime adesso = db.adesso();
    ComandiTerminaleConnessione connessione(t);
    return t.ImpostaDataOra(adesso);
}

// The clock, then every active rule of the area with its weekday mask; the
// opening frame tells the terminal to drop the rules it holds.
bool inviaProgramma(Connection& db, TZeranticPresenze& t, const QString& anno) {
    // Rules, opening frame and time are prepared before connecting, so no query runs while the
    // terminal is held. The opening frame announces the size of this same list: with 3 rules, 2
    // frames are followed by 3 pairs, 8 in all.
    const QList<Regola> regole = regoleAttiveTerminale(db, t.NumeroTerminale);
    const QByteArray inizio = pt::DatiInizioProgrammazione(anno, int(regole.size()));
    const QDateTime adesso = db.adesso();
    ComandiTerminaleConnessione connessione(t);
    if (!t.InviaConConferma(pt::CmdInizioProgrammazione, inizio)) return false;
    if (!t.InviaConConferma(pt::CmdDataOra, pt::DatiDataOra(adesso))) return false;
    for (const Regola& r : regole) {
        // The rule goes before its weekday mask, and the first frame without confirmation ends the
        // sending.
        if (!t.InviaConConferma(pt::CmdRegola, pt::DatiRegola(r.id, r.dal, r.al, r.dalleOre, r.alleOre)) ||
            !t.InviaConConferma(pt::CmdGiorniRegola, pt::DatiGiorniRegola(r.id, r.giorniSettimana)))
            return false;
    }
    return true;
}

bool inviaFrame(TZeranticPresenze& t, uint8_t comando, const QByteArray& dati) {
    // The guard needs a name: an unnamed temporary would disconnect at the end of this statement,
    // before the frame is sent.
    ComandiTerminaleConnessione connessione(t);
    return t.InviaConConferma(comando, dati);
}

bool inviaProgrammaCard(Connection& db, TZeranticPresenze& t, const QString& scadenza, const QString& gruppi) {
    // Built before the delete, so if building it throws, the table keeps its rows.
    const QByteArray dati = pt::DatiProgrammaCard(scadenza, gruppi);
    // A card left from an earlier programming would be taken for this one.
    db.exec("DELETE FROM acq.card_programmate");
    return inviaFrame(t, pt::CmdProgrammaCard, dati);
}

}  // namespace

Terminale leggiTerminale(Connection& db, int numeroTerminale) {
    // The LEFT JOIN keeps a terminal that has no area. When the number is unknown, the result
    // comes back with trovato not set by this function.
    const RowSet rs = db.query(
        "SELECT terminali.*, nome_area"
        " FROM terminali"
        "   LEFT JOIN aree USING (codice_area)"
        " WHERE numero_terminale = :numero_terminale",
        {{"numero_terminale", numeroTerminale}});
    Terminale t;
    if (rs.isEmpty()) return t;
    t.trovato = true;
    t.descrizione = rs.at(0, "descrizione_terminale").asString();
    t.nomeArea = rs.at(0, "nome_area").asString();
    t.indirizzoIp = rs.at(0, "indirizzo_ip").asString().trimmed();
    return t;
}

QString descrizioneComando(Connection& db, int idComando) {
    const RowSet rs = db.query("SELECT * FROM comandi_terminali_accessi WHERE id_comando = :id_comando",
                               {{"id_comando", idComando}});
    return rs.isEmpty() ? QString() : rs.at(0, "descrizione_comando").asString();
}

// Finds a rule by number whether it is active or not, unlike regoleAttiveTerminale. No value means
// the number does not exist.
std::optional<Regola> leggiRegola(Connection& db, int idRegola) {
    const RowSet rs = db.query(
        "SELECT *, ascii(giorni_settimana) AS maschera_giorni,"
        "       CAST(extract(year FROM current_date) AS integer) AS anno_oggi"
        " FROM policies_x_gruppi_accessi WHERE id_regola_accessi = :id_regola_accessi",
        {{"id_regola_accessi", idRegola}});
    if (rs.isEmpty()) return std::nullopt;
    return comandiTerminaleRegola(rs, 0);
}

QList<Regola> regoleAttiveTerminale(Connection& db, int numeroTerminale) {
    // The inner join links rules and terminal by area, so a terminal without an area gets an empty
    // list. Ordering by id keeps the sending order the same from one run to the next.
    const RowSet rs = db.query(
        "SELECT p.*, ascii(p.giorni_settimana) AS maschera_giorni,"
        "       CAST(extract(year FROM current_date) AS integer) AS anno_oggi"
        " FROM policies_x_gruppi_accessi p"
        "   JOIN terminali t ON t.codice_area = p.codice_area"
        " WHERE t.numero_terminale = :numero_terminale AND p.attiva"
        " ORDER BY p.id_regola_accessi",
        {{"numero_terminale", numeroTerminale}});
    QList<Regola> regole;
    for (int i = 0; i < rs.rowCount(); ++i) regole << comandiTerminaleRegola(rs, i);
    return regole;
}

int portaTerminali(const QString& cartellaProgramma) {
    // The file name is appended directly, so cartellaProgramma must end with a separator.
    const IniFile ini(cartellaProgramma + QStringLiteral("Kanvatra.INI"));
    const int porta = ini.leggiIntero(QStringLiteral("TERMINALI ACCESSI"), QStringLiteral("Porta"),
                                      pt::PortaPredefinita);
    // Ports run from 1 to 65535; 0, a negative number or 70000 falls back to the default.
    return porta > 0 && porta <= 0xFFFF ? porta : pt::PortaPredefinita;
}

int primaCardProgrammata(Connection& db) {
    const RowSet rs = db.query("SELECT id_carta_chip FROM acq.card_programmate LIMIT 1");
    // 0 stands for no card yet. inviaProgrammaCard empties this table first, so a row found
    // afterwards was written after that delete.
    return rs.isEmpty() ? 0 : rs.at(0, "id_carta_chip").asInteger();
}

bool invia(Connection& db, TZeranticPresenze& t, int idComando, const QString& param1, const QString& param2) {
    // An unknown number returns false without connecting. For the commands that go straight to
    // inviaFrame, the payload is an argument and so is built before the connection opens.
    switch (idComando) {
    case ComandoRegola: return inviaRegola(db, t, param1);
    case ComandoDataOra: return inviaDataOra(db, t);
    case ComandoProgramma: return inviaProgramma(db, t, param1);
    case ComandoTesto: return inviaFrame(t, pt::CmdTesto, pt::DatiTesto(param1));
    case ComandoSirene: return inviaFrame(t, pt::CmdSirene, pt::DatiSirene(param1, param2));
    case ComandoCard: return inviaFrame(t, pt::CmdCard, pt::DatiCard(param1, param2));
    case ComandoNumeroTerminale: return inviaFrame(t, pt::CmdNumeroTerminale, pt::DatiNumeroTerminale(param1));
    case ComandoProgrammaCard: return inviaProgrammaCard(db, t, param1, param2);
    default: return false;
    }
}

}  // namespace comandiTerminale
