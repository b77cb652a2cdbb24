-- 2.67: iFood order neighbourhood and change, second audit layout (safe to run again)
DO $$
BEGIN
    BEGIN
        ALTER TABLE pedidos_ifood ADD COLUMN bairro varchar(500);
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column bairro already exists in pedidos_ifood.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE venda ADD COLUMN pedido_ifood integer;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column pedido_ifood already exists in venda.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE venda ADD COLUMN troco_ifood numeric(15,2);
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column troco_ifood already exists in venda.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE venda ADD COLUMN b_pagamentoonline boolean DEFAULT false;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column b_pagamentoonline already exists in venda.';
    END;
END;
$$;

-- The audit table moves to its second layout once: its rows are carried over, and a table already
-- in the second layout is left as it is.
DO $$
DECLARE
    v_pk text;
BEGIN
    IF to_regclass('auditoria') IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM information_schema.columns
                        WHERE table_schema = current_schema()
                          AND table_name = 'auditoria' AND column_name = 'descricao2') THEN
        ALTER TABLE auditoria RENAME TO auditoria_layout1;
        SELECT conname INTO v_pk FROM pg_constraint
         WHERE conrelid = 'auditoria_layout1'::regclass AND contype = 'p';
        IF v_pk IS NOT NULL THEN
            EXECUTE format('ALTER TABLE auditoria_layout1 DROP CONSTRAINT %I', v_pk);
        END IF;
        ALTER TABLE auditoria_layout1 ALTER COLUMN id DROP DEFAULT;
        DROP SEQUENCE IF EXISTS auditoria_id_seq1;
    END IF;

    IF to_regclass('auditoria') IS NULL THEN
        CREATE SEQUENCE IF NOT EXISTS auditoria_id_seq1;
        CREATE TABLE auditoria (
            data timestamp,
            usuario integer,
            operacao integer,
            descricao varchar(500),
            tabela varchar(150),
            empresa integer,
            id integer NOT NULL DEFAULT nextval('auditoria_id_seq1'::regclass),
            descricao2 varchar(500),
            tipo varchar(1),
            CONSTRAINT auditoria_pkey PRIMARY KEY (id)
        );
        ALTER SEQUENCE auditoria_id_seq1 OWNED BY auditoria.id;
    END IF;

    IF to_regclass('auditoria_layout1') IS NOT NULL THEN
        INSERT INTO auditoria (data, usuario, operacao, descricao, tabela, empresa)
        SELECT a.data::timestamp + coalesce(a.hora::time, time '00:00'), a.usuario, a.operacao,
               a.descricao, a.tabela, a.empresa
          FROM auditoria_layout1 a
         ORDER BY a.id;
        DROP TABLE auditoria_layout1;
    END IF;
END;
$$;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.67.0.0', '2023-09-11', localtimestamp);
