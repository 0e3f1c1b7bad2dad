-- What a program user may change, table by table.
--
-- Until now the group kanvatra_utenti could write every table but a few. A
-- table the program only reads is now read only for it, the configuration
-- and the standard report templates are written only by administrators, the
-- company's own data only by whom the rights give its window, and the
-- password digests of the web accounts and of the agents are neither read nor
-- written directly: they are set through a function.

SET LOCAL ROLE kanvatra_proprietario;

-- The tables the program writes with the user's own rights. A migration that
-- adds such a table lists it here; any other table is read only for the
-- group. Read by concedi_diritti_utenti, written only by migrations.
CREATE TABLE tabelle_scritte_dal_programma (
    tabella text CONSTRAINT pk_tabelle_scritte_dal_programma PRIMARY KEY
        CONSTRAINT ck_tabelle_scritte_dal_programma_nome CHECK (tabella ~ '^[a-z_][a-z0-9_]*\.[a-z_][a-z0-9_]*$')
);
INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_tabelle_scritte_dal_programma"', 'Tabella già elencata tra quelle scritte dal programma'),
    ('"ck_tabelle_scritte_dal_programma_nome"', 'Il nome della tabella va scritto come schema.tabella');

INSERT INTO tabelle_scritte_dal_programma (tabella) VALUES
    ('acq.card_programmate'), ('acq.cartellini_inventario_rilevati'), ('acq.comandi_per_risorsa'),
    ('acq.comandi_per_risorsa_in_corso'), ('acq.sn_inventario_rilevati'),
    ('acq_custom.articoli_in_pianificazione'), ('acq_custom.gestione_scarichi'),
    ('acq_custom.gestione_scarichi_righe'), ('acq_custom.ordini_clienti_array'),
    ('dati_processo.configurazione_acquisizione'), ('public.acquisti_ordini_clienti_in_pianificazione'),
    ('public.agenti'), ('public.agenti_x_aree_geografiche'), ('public.allegati_x_articoli'),
    ('public.allegati_x_clienti'), ('public.allegati_x_commessa'), ('public.allegati_x_distinta_base'),
    ('public.allegati_x_fase_distinta_base'), ('public.allegati_x_fattibilita_progetto'),
    ('public.allegati_x_fornitori'), ('public.allegati_x_ingresso_materiali'),
    ('public.allegati_x_offerte_clienti'), ('public.allegati_x_operatori'),
    ('public.allegati_x_ordini_clienti'), ('public.allegati_x_ordini_fornitori'),
    ('public.allegati_x_profili_professionali'), ('public.allegati_x_rapporto_nc'),
    ('public.allegati_x_richiesta_offerta_fornitori'), ('public.allegati_x_risorse_tecnologiche'),
    ('public.allegati_x_strumenti_di_misura'), ('public.allestimenti'), ('public.allestimenti_dettagli'),
    ('public.allestimenti_dettagli_righe'), ('public.allocazione_operatori_x_commessa'),
    ('public.allocazione_risorse_x_commessa'), ('public.analisi_fattibilita_commesse'), ('public.aree'),
    ('public.aree_geografiche'), ('public.articoli'), ('public.articoli_controllati'),
    ('public.articoli_immagini'), ('public.articoli_possibili_per_preformatura'),
    ('public.articoli_x_cliente'), ('public.articoli_x_commessa'), ('public.articoli_x_commessa_alternativi'),
    ('public.articoli_x_conto_lavoro'), ('public.articoli_x_distinta_base'),
    ('public.articoli_x_distinta_base_alternativi'), ('public.articoli_x_fornitore'),
    ('public.articoli_x_listino'), ('public.attivita'), ('public.attivita_x_classi_risorse_tecnologiche'),
    ('public.attivita_x_commessa'), ('public.attivita_x_distinta_base'),
    ('public.attivita_x_profili_professionali'), ('public.attrezzature'),
    ('public.attrezzature_in_corso_x_risorsa'), ('public.attrezzature_x_prodotto'),
    ('public.attributi_articoli'), ('public.attributi_articoli_commessa_valori'),
    ('public.attributi_articoli_distinta_base_valori'), ('public.attributi_x_articolo'),
    ('public.attributi_x_categorie_articoli'), ('public.attributi_x_commessa_valori'),
    ('public.banche_x_clienti_fornitori'), ('public.bolle_di_lavoro'), ('public.bolle_di_lavoro_temp'),
    ('public.calendario'), ('public.calendario_aziendale'), ('public.categorie_clienti'),
    ('public.categorie_commerciali'), ('public.categorie_giorni'), ('public.categorie_lavorazioni_x_commessa'),
    ('public.categorie_lavorazioni_x_distinta'), ('public.categorie_merceologiche'),
    ('public.categorie_omogenee'), ('public.causali'), ('public.centri_di_costo'), ('public.classi_acquisto'),
    ('public.classi_articolo'), ('public.classi_codici_non_conformita'),
    ('public.classi_risorse_tecnologiche'), ('public.clienti_fornitori'),
    ('public.clienti_fornitori_contatti'), ('public.clienti_fornitori_indirizzi'), ('public.codici_iva'),
    ('public.codifica_non_conformita'), ('public.commesse'), ('public.contatori'),
    ('public.controlli_tecnici'), ('public.costi_x_articolo'), ('public.db_update_info'),
    ('public.ddt_ingresso'), ('public.ddt_ingresso_evasioni'), ('public.ddt_ingresso_righe'),
    ('public.ddt_uscita'), ('public.ddt_uscita_righe'), ('public.disponibilita_risorse_tecnologiche'),
    ('public.distinta_base'), ('public.documentazione_file'), ('public.documentazione_tipologia'),
    ('public.etichette_x_articolo'), ('public.famiglie'), ('public.fatture_vendita'),
    ('public.fatture_vendita_righe'), ('public.fe_allegati'), ('public.fe_principale'),
    ('public.fe_riepilogo_iva'), ('public.fe_righe'), ('public.fe_testata'), ('public.festivita'),
    ('public.fornitori_parametri_valutazione'), ('public.gruppi_attivita'), ('public.gruppi_lavoro'),
    ('public.gruppi_risorse_tecnologiche'), ('public.gruppi_sospensioni'),
    ('public.impegni_e_approvvigionamenti'), ('public.info_dati_processo'),
    ('public.info_richieste_x_commessa'), ('public.info_richieste_x_distinta'), ('public.info_richieste_x_nc'),
    ('public.info_rilevate_x_lavorazione'), ('public.info_rilevate_x_nc'),
    ('public.interventi_x_manutenzioni_x_risorsa_lite'), ('public.inventario_anagrafica'),
    ('public.inventario_articoli'), ('public.inventario_categorie_merceologiche'),
    ('public.inventario_classi'), ('public.inventario_dati'), ('public.inventario_magazzini'),
    ('public.inventario_proprietari'), ('public.lavorazioni'), ('public.lavorazioni_articoli_preformatura'),
    ('public.lavorazioni_in_corso'), ('public.lavorazioni_x_sn'), ('public.legami_pianificazione'),
    ('public.lista_spooler'), ('public.lista_stampe'), ('public.listini'),
    ('public.listini_x_articoli_fornitore'), ('public.log_lavorazioni'), ('public.log_lavorazioni_in_corso'),
    ('public.lotti_in_corso_x_risorsa'), ('public.lotti_materiale'),
    ('public.lotti_materiale_attributi_valori'), ('public.lotti_x_calcolo_costi_articolo'),
    ('public.magazzini'), ('public.manutenzioni_x_risorsa_lite'),
    ('public.manutenzioni_x_risorse_tecnologiche'), ('public.marche_articoli'), ('public.marche_x_articolo'),
    ('public.modalita_pagamenti'), ('public.movimenti_contabili'), ('public.movimenti_interni'),
    ('public.movimenti_magazzino'), ('public.movimenti_magazzino_in_corso'), ('public.natura_terminali'),
    ('public.non_conformita_rilevate'), ('public.note_accredito_addebito_vendita'),
    ('public.note_accredito_addebito_vendita_righe'), ('public.offerte_clienti'),
    ('public.offerte_clienti_righe'), ('public.operatori'), ('public.operatori_x_centri_di_costo'),
    ('public.operatori_x_gruppi_accessi'), ('public.operatori_x_profili_professionali'),
    ('public.ordini_clienti'), ('public.ordini_clienti_righe'),
    ('public.ordini_clienti_righe_attributi_valori'), ('public.ordini_fornitori'),
    ('public.ordini_fornitori_righe'), ('public.ordini_interni'), ('public.ordini_interni_righe'),
    ('public.packing'), ('public.packing_righe'), ('public.parametri_aziendali'),
    ('public.parametri_contatori'), ('public.piano_conti'), ('public.picking_list'),
    ('public.picking_list_righe'), ('public.policies_x_gruppi_accessi'), ('public.prelievi_x_picking_list'),
    ('public.prelievi_x_produzione'), ('public.prelievi_x_produzione_componenti'),
    ('public.prelievi_x_produzione_componenti_dett_mag_lot'), ('public.prelievi_x_produzione_fasi'),
    ('public.prelievi_x_vendite'), ('public.profili_prof_x_gruppi_utenti'), ('public.profili_professionali'),
    ('public.programmi_macchina_x_prodotto'), ('public.provvigioni'), ('public.provvigioni_x_agenti'),
    ('public.qualita_attivita_x_corso'), ('public.qualita_corsi_x_piano_formazione'),
    ('public.qualita_destinatari_x_corso'), ('public.qualita_fattibilita_progetto'),
    ('public.qualita_fornitori_documentazione_qualificazione'),
    ('public.qualita_gestione_strumenti_di_misura'), ('public.qualita_gestione_strumenti_di_misura_controlli'),
    ('public.qualita_obiettivi_strategici'), ('public.qualita_obiettivi_strategici_attivita'),
    ('public.qualita_piani_di_formazione'), ('public.qualita_processi_aziendali'),
    ('public.qualita_valutazione_fornitori'), ('public.qualita_verifiche_ispettive_interne'),
    ('public.qualita_verifiche_ispettive_interne_checklist'), ('public.querybuilder_export_templates'),
    ('public.rapporti_nc'), ('public.rapporti_nc_disposizioni'), ('public.regole_turni_x_gruppo'),
    ('public.report_locali'), ('public.report_personalizzati'), ('public.richiesta_offerta_fornitori'),
    ('public.richiesta_offerta_fornitori_righe'), ('public.risorse_tecnologiche'),
    ('public.risorse_tecnologiche_x_classi'), ('public.risorse_x_bolla_di_lavoro'),
    ('public.risorse_x_bolla_di_lavoro_temp'), ('public.risorse_x_lavorazioni'),
    ('public.risorse_x_lavorazioni_in_corso'), ('public.scadenze'), ('public.schede_macchina'), ('public.sn'),
    ('public.sospensioni'), ('public.terminali'), ('public.termini_pagamento'), ('public.tipical_week'),
    ('public.tipo_ore'), ('public.tipologia_etichette_ingresso'), ('public.tipologia_lavorazione'),
    ('public.tipologia_terminali_accessi'), ('public.tipologie_lavorazione_x_profili_professionali'),
    ('public.titoli_studio'), ('public.turni'), ('public.unita_misura'),
    ('public.utenti_sw_x_profili_professionali'), ('public.utenti_web'), ('public.varianti_articolo'),
    ('public.vendita_diretta'), ('public.vendita_diretta_righe'), ('public.vettori');

-- ---------------------------------------------------------------------------
-- Rights on the server
-- ---------------------------------------------------------------------------

-- Whether the session's user may use a right-managed component: a cluster
-- superuser or an administrator always, anyone else when one of the user's
-- groups grants it (as the program shows or hides the component).
CREATE FUNCTION verifica_diritto_componente(p_nome_form text, p_nome_componente text, p_oggetto text)
RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = session_user AND rolsuper)
       OR EXISTS (SELECT 1 FROM utenti_software WHERE nome_utente = session_user AND proprieta_amministrazione)
       OR EXISTS (SELECT 1 FROM componenti_x_gruppi_utenti c
                    JOIN utenti_x_gruppi_utenti u ON u.id_gruppo_utenti = c.id_gruppo_utenti
                   WHERE u.nome_utente = session_user
                     AND lower(c.nome_form) = lower(p_nome_form)
                     AND lower(c.nome_componente) = lower(p_nome_componente)
                     AND c.componente_abilitato = 'S') THEN
        RETURN;
    END IF;
    RAISE EXCEPTION 'Operazione non consentita: l''utente % non ha il diritto di modificare %', session_user, p_oggetto
        USING ERRCODE = 'insufficient_privilege';
END $$;

-- ---------------------------------------------------------------------------
-- The configuration
-- ---------------------------------------------------------------------------

-- Other sessions act on what it holds (service addresses, paths, switches).
CREATE FUNCTION inserisci_sys_config_kanvatra(p_categoria text, p_sub_categoria text, p_key text, p_value text,
                                              p_commento text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('la configurazione');
    INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value, commento)
    VALUES (p_categoria, p_sub_categoria, p_key, p_value, p_commento)
    RETURNING key;
$$;

CREATE FUNCTION modifica_valore_sys_config_kanvatra(p_categoria text, p_sub_categoria text, p_key text,
                                                    p_value text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('la configurazione');
    UPDATE sys_config_kanvatra SET value = p_value
     WHERE categoria = p_categoria AND sub_categoria = p_sub_categoria AND key = p_key
    RETURNING key;
$$;

CREATE FUNCTION elimina_sys_config_kanvatra(p_categoria text, p_sub_categoria text, p_key text)
RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('la configurazione');
    DELETE FROM sys_config_kanvatra WHERE categoria = p_categoria AND sub_categoria = p_sub_categoria AND key = p_key
    RETURNING key;
$$;

-- ---------------------------------------------------------------------------
-- The standard report templates
-- ---------------------------------------------------------------------------

CREATE FUNCTION inserisci_report_standard(p_report_name text, p_report_body bytea) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('i report standard');
    INSERT INTO report_standard (report_name, report_body) VALUES (p_report_name, p_report_body)
    RETURNING report_name;
$$;

CREATE FUNCTION modifica_report_standard(p_report_name text, p_report_body bytea) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_amministratore('i report standard');
    UPDATE report_standard SET report_body = p_report_body WHERE report_name = p_report_name
    RETURNING report_name;
$$;

-- ---------------------------------------------------------------------------
-- The company's own data
-- ---------------------------------------------------------------------------

-- The company is the registry row the configuration names. Its row, its
-- addresses, contacts and banks, and the company parameters (the logos
-- printed on every document among them) are changed only by a user whose
-- rights give the company window.
CREATE FUNCTION codice_azienda() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT value FROM sys_config_kanvatra WHERE categoria = 'Azienda' AND key = 'Codice' ORDER BY sub_categoria LIMIT 1;
$$;

CREATE FUNCTION verifica_diritto_azienda() RETURNS void
LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
    SELECT verifica_diritto_componente('FormPrincipale', 'btnAnagraficaAzienda', 'i dati dell''azienda');
$$;

CREATE FUNCTION protegge_soggetto_azienda() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    v_azienda text := codice_azienda();
BEGIN
    IF v_azienda IS NOT NULL
       AND ((TG_OP <> 'INSERT' AND OLD.codice_soggetto = v_azienda)
            OR (TG_OP <> 'DELETE' AND NEW.codice_soggetto = v_azienda)) THEN
        PERFORM verifica_diritto_azienda();
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END $$;

CREATE FUNCTION protegge_parametri_azienda() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM verifica_diritto_azienda();
    RETURN NULL;
END $$;

CREATE TRIGGER tr_protegge_azienda BEFORE INSERT OR UPDATE OR DELETE ON clienti_fornitori
    FOR EACH ROW EXECUTE FUNCTION protegge_soggetto_azienda();
CREATE TRIGGER tr_protegge_azienda BEFORE INSERT OR UPDATE OR DELETE ON clienti_fornitori_indirizzi
    FOR EACH ROW EXECUTE FUNCTION protegge_soggetto_azienda();
CREATE TRIGGER tr_protegge_azienda BEFORE INSERT OR UPDATE OR DELETE ON clienti_fornitori_contatti
    FOR EACH ROW EXECUTE FUNCTION protegge_soggetto_azienda();
CREATE TRIGGER tr_protegge_azienda BEFORE INSERT OR UPDATE OR DELETE ON banche_x_clienti_fornitori
    FOR EACH ROW EXECUTE FUNCTION protegge_soggetto_azienda();
CREATE TRIGGER tr_protegge_azienda BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON parametri_aziendali
    FOR EACH STATEMENT EXECUTE FUNCTION protegge_parametri_azienda();

-- The company window points the configuration at the company's code.
CREATE FUNCTION imposta_codice_azienda(p_codice text) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_diritto_azienda();
    UPDATE sys_config_kanvatra SET value = p_codice
     WHERE categoria = 'Azienda' AND sub_categoria = '*' AND key = 'Codice'
    RETURNING key;
$$;

-- ---------------------------------------------------------------------------
-- Password digests of the web accounts and of the agents
-- ---------------------------------------------------------------------------

-- The web service compares the unsalted MD5 of the password with the stored
-- value, so that is what is kept; the client sends the digest, never the
-- password. Nobody else reads it.
CREATE FUNCTION verifica_digest_md5(p_digest text) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = public, pg_temp AS $$
BEGIN
    IF p_digest IS NULL OR p_digest !~ '^[0-9a-f]{32}$' THEN
        RAISE EXCEPTION 'Attenzione: la password non è nella forma attesa' USING ERRCODE = 'invalid_parameter_value';
    END IF;
END $$;

CREATE FUNCTION imposta_password_utente_web(p_nome_utente text, p_digest text) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_digest_md5(p_digest);
    UPDATE utenti_web SET passwd = p_digest WHERE nome_utente = p_nome_utente RETURNING nome_utente;
$$;

CREATE FUNCTION imposta_password_agente(p_codice_agente text, p_digest text) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT verifica_digest_md5(p_digest);
    UPDATE agenti SET password_agente = p_digest WHERE codice_agente = p_codice_agente RETURNING codice_agente;
$$;

-- ---------------------------------------------------------------------------
-- Sequences
-- ---------------------------------------------------------------------------

-- Users draw from sequences and never set them: the two routines that move a
-- sequence on to the highest key in use do it with the owner's rights, and
-- only forward.
ALTER FUNCTION get_next_id(text, integer) SECURITY DEFINER SET search_path = public, pg_temp;
ALTER FUNCTION allinea_sequenza_chiave() SECURITY DEFINER SET search_path = public, pg_temp;

CREATE FUNCTION riallinea_sequenza_id_ppp() RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT pg_advisory_xact_lock(1936028483, 'id_ppp_seq'::regclass::oid::integer);
    SELECT setval('id_ppp_seq', m.massimo)
      FROM (SELECT max(id_ppp) AS massimo FROM legami_pianificazione) m, id_ppp_seq s
     WHERE m.massimo IS NOT NULL
       AND m.massimo >= s.last_value + CASE WHEN s.is_called THEN 1 ELSE 0 END;
$$;

-- ---------------------------------------------------------------------------
-- The program users' rights
-- ---------------------------------------------------------------------------

-- Every table and view is readable (columns holding a password or its digest
-- excepted); only the tables listed above are written; sequences are drawn
-- from. kanvatra_lettura reads as before and writes nothing.
CREATE OR REPLACE FUNCTION concedi_diritti_utenti() RETURNS void
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    v_schema text;
    v_tabella regclass;
    v_funzione regprocedure;
    v_segreto record;
    v_colonne text;
BEGIN
    FOR v_schema IN
        SELECT nspname FROM pg_namespace WHERE nspname !~ '^pg_' AND nspname <> 'information_schema'
    LOOP
        EXECUTE format('REVOKE CREATE ON SCHEMA %I FROM PUBLIC', v_schema);
        EXECUTE format('REVOKE ALL ON SCHEMA %I FROM kanvatra_utenti, kanvatra_lettura', v_schema);
        EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM kanvatra_utenti, kanvatra_lettura', v_schema);
        EXECUTE format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA %I FROM kanvatra_utenti, kanvatra_lettura', v_schema);
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO kanvatra_utenti, kanvatra_lettura', v_schema);
        EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA %I TO kanvatra_utenti, kanvatra_lettura', v_schema);
        EXECUTE format('GRANT USAGE ON ALL SEQUENCES IN SCHEMA %I TO kanvatra_utenti', v_schema);
    END LOOP;
    FOR v_tabella IN
        SELECT to_regclass(tabella) FROM tabelle_scritte_dal_programma WHERE to_regclass(tabella) IS NOT NULL
    LOOP
        EXECUTE format('GRANT INSERT, UPDATE, DELETE ON %s TO kanvatra_utenti', v_tabella);
    END LOOP;
    -- An extension's functions stay as the extension made them.
    FOR v_funzione IN
        SELECT p.oid::regprocedure
          FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE n.nspname !~ '^pg_' AND n.nspname <> 'information_schema'
           AND NOT EXISTS (SELECT 1 FROM pg_depend d
                            WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e')
    LOOP
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM kanvatra_utenti', v_funzione);
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO kanvatra_utenti', v_funzione);
    END LOOP;

    -- Written only through the administrators' functions, whatever the list says.
    REVOKE INSERT, UPDATE, DELETE ON utenti_software, gruppi_utenti, utenti_x_gruppi_utenti,
        componenti_x_gruppi_utenti, componenti_managed, db_info,
        querybuilder_items, querybuilder_links, interrogazioni_personalizzate, sys_config_kanvatra_spalle,
        kanvatra_custom_functions, sys_config_kanvatra, report_standard, tabelle_scritte_dal_programma
        FROM kanvatra_utenti;
    -- Nobody reads a password verifier or digest, nor writes one but through
    -- its function: such a table is read and written column by column.
    FOR v_segreto IN
        SELECT s.tabella::regclass AS tabella, s.colonna
          FROM (VALUES ('public.utenti_software', 'password'), ('public.utenti_web', 'passwd'),
                       ('public.agenti', 'password_agente')) AS s (tabella, colonna)
    LOOP
        SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) INTO v_colonne
          FROM pg_attribute
         WHERE attrelid = v_segreto.tabella AND attnum > 0 AND NOT attisdropped AND attname <> v_segreto.colonna;
        EXECUTE format('REVOKE SELECT ON %s FROM kanvatra_utenti, kanvatra_lettura', v_segreto.tabella);
        EXECUTE format('GRANT SELECT (%s) ON %s TO kanvatra_utenti, kanvatra_lettura', v_colonne, v_segreto.tabella);
        IF has_table_privilege('kanvatra_utenti', v_segreto.tabella, 'INSERT') THEN
            EXECUTE format('REVOKE INSERT, UPDATE ON %s FROM kanvatra_utenti', v_segreto.tabella);
            EXECUTE format('GRANT INSERT (%s), UPDATE (%s) ON %s TO kanvatra_utenti',
                           v_colonne, v_colonne, v_segreto.tabella);
        END IF;
    END LOOP;
    REVOKE EXECUTE ON FUNCTION concedi_diritti_utenti() FROM PUBLIC, kanvatra_utenti;

    -- What later migrations create is read only until listed above.
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario
        REVOKE INSERT, UPDATE, DELETE ON TABLES FROM kanvatra_utenti;
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario
        REVOKE SELECT, UPDATE ON SEQUENCES FROM kanvatra_utenti;
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario
        GRANT USAGE ON SCHEMAS TO kanvatra_utenti, kanvatra_lettura;
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario GRANT SELECT ON TABLES TO kanvatra_utenti;
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario GRANT SELECT ON TABLES TO kanvatra_lettura;
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario GRANT USAGE ON SEQUENCES TO kanvatra_utenti;
    ALTER DEFAULT PRIVILEGES FOR ROLE kanvatra_proprietario GRANT EXECUTE ON FUNCTIONS TO kanvatra_utenti;
END $$;

SELECT concedi_diritti_utenti();

INSERT INTO db_info (versione) VALUES ('0.0.115');
