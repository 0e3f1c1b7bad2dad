#pragma once

// Link tables of the attachment tests, created in each test's database: one
// keyed by a code (a code 'RIFIUTATO' makes the link insert fail on purpose)
// and one keyed by two columns.
constexpr const char TabelleLegamiProva[] =
    "CREATE TABLE allegati_x_prova (codice text NOT NULL CHECK (codice <> 'RIFIUTATO'),"
    " id_file integer NOT NULL REFERENCES documentazione_file, allegato_interno boolean DEFAULT false,"
    " provenienza integer DEFAULT 0, PRIMARY KEY (codice, id_file));"
    "CREATE TABLE allegati_x_prova_fase (id_distinta integer NOT NULL, fase integer NOT NULL,"
    " id_file integer NOT NULL REFERENCES documentazione_file, allegato_interno boolean DEFAULT false,"
    " provenienza integer DEFAULT 0, PRIMARY KEY (id_distinta, fase, id_file));";
