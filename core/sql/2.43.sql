-- 2.43: agreement of the customer (safe to run again)
DO $$
BEGIN
    BEGIN
        ALTER TABLE clientes ADD COLUMN id_convenio integer;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column id_convenio already exists in clientes.';
    END;
END;
$$;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.43.0.0', '2018-09-13', localtimestamp);
