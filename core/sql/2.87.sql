-- 2.87: the delivery desk's customer lookup by phone, which looks for the typed digits anywhere in each phone
-- column without its separators, upper-cased: a trigram index on that very expression of each column lets the
-- lookup's like '%...%' read the customers whose phone holds the digits instead of every customer. Each can be
-- created again. A server without pg_trgm (or a user who may not create it) keeps the lookup as it was, unindexed.
DO $$
BEGIN
    CREATE EXTENSION IF NOT EXISTS pg_trgm;
EXCEPTION WHEN OTHERS THEN
    RAISE NOTICE 'pg_trgm não disponível: %', SQLERRM;
END
$$;
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm') THEN
        EXECUTE 'CREATE INDEX IF NOT EXISTS ix_clientes_fone_cli_012 ON clientes USING gin '
                '((upper(replace(replace(replace(replace(coalesce(cli_012, ''''), ''-'', ''''), '' '', ''''), ''('', ''''), '')'', ''''))) gin_trgm_ops)';
        EXECUTE 'CREATE INDEX IF NOT EXISTS ix_clientes_fone_cli_013 ON clientes USING gin '
                '((upper(replace(replace(replace(replace(coalesce(cli_013, ''''), ''-'', ''''), '' '', ''''), ''('', ''''), '')'', ''''))) gin_trgm_ops)';
        EXECUTE 'CREATE INDEX IF NOT EXISTS ix_clientes_fone_cli_014 ON clientes USING gin '
                '((upper(replace(replace(replace(replace(coalesce(cli_014, ''''), ''-'', ''''), '' '', ''''), ''('', ''''), '')'', ''''))) gin_trgm_ops)';
        EXECUTE 'CREATE INDEX IF NOT EXISTS ix_clientes_fone_celular1 ON clientes USING gin '
                '((upper(replace(replace(replace(replace(coalesce(celular1, ''''), ''-'', ''''), '' '', ''''), ''('', ''''), '')'', ''''))) gin_trgm_ops)';
        EXECUTE 'CREATE INDEX IF NOT EXISTS ix_clientes_fone_celular2 ON clientes USING gin '
                '((upper(replace(replace(replace(replace(coalesce(celular2, ''''), ''-'', ''''), '' '', ''''), ''('', ''''), '')'', ''''))) gin_trgm_ops)';
    END IF;
END
$$;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.87.0.0', '2026-12-20', localtimestamp);
