-- 2.45: reports right; order reference of invoice items (safe to run again)
DO $$
BEGIN
    BEGIN
        ALTER TABLE usuarios ADD COLUMN b_permite_relatorios boolean NOT NULL DEFAULT false;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column b_permite_relatorios already exists in usuarios.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE nota_saida_item ADD COLUMN xped varchar(20);
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column xped already exists in nota_saida_item.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE nota_saida_item ADD COLUMN nitemped integer;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column nitemped already exists in nota_saida_item.';
    END;
END;
$$;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.45.0.0', '2018-11-12', localtimestamp);
