-- 2.47: quotes, next-item-free rule, commission (safe to run again)
CREATE TABLE IF NOT EXISTS orcamento (
    id_orcamento serial NOT NULL,
    id_empresa integer NOT NULL,
    id_cliente integer NOT NULL,
    data timestamp NOT NULL DEFAULT now(),
    id_usuario integer NOT NULL,
    valor_total numeric(15,2) NOT NULL DEFAULT 0.0,
    valor_desconto numeric(15,2) NOT NULL DEFAULT 0.0,
    valor_acrescimo numeric(15,2) NOT NULL DEFAULT 0.0,
    observacao text,
    id_situacao integer NOT NULL DEFAULT 0,
    nome_retirada varchar(100),
    parcelas integer DEFAULT 1,
    id_formapgto integer,
    tipo_fechamento varchar(1) DEFAULT 'P',
    data_validade date,
    CONSTRAINT pk_orcamento PRIMARY KEY (id_orcamento)
);

CREATE TABLE IF NOT EXISTS orcamento_item (
    id_orcamento integer NOT NULL,
    item integer NOT NULL,
    id_empresa integer NOT NULL,
    id_material integer NOT NULL,
    quantidade numeric(15,3) NOT NULL DEFAULT 1.0,
    valor_unitario numeric(15,3) NOT NULL DEFAULT 0.0,
    valor_total numeric(15,3) NOT NULL DEFAULT 0.0,
    valor_desconto numeric(15,2) NOT NULL DEFAULT 0.0,
    valor_acrescimo numeric(15,2) NOT NULL DEFAULT 0.0,
    CONSTRAINT pk_orcamento_item PRIMARY KEY (id_orcamento, item)
);

DO $$
BEGIN
    BEGIN
        ALTER TABLE venda ADD COLUMN id_orcamento integer REFERENCES orcamento (id_orcamento);
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column id_orcamento already exists in venda.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE nota_saida ADD COLUMN id_orcamento integer REFERENCES orcamento (id_orcamento);
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column id_orcamento already exists in nota_saida.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN b_proximogratis boolean NOT NULL DEFAULT false;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column b_proximogratis already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN qtdeproximogratis integer NOT NULL DEFAULT 0;
        ALTER TABLE materiais ALTER COLUMN qtdeproximogratis SET DEFAULT 1;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column qtdeproximogratis already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE usuarios ADD COLUMN comissao numeric DEFAULT 0;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column comissao already exists in usuarios.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE vendaitem ADD COLUMN qtopcionais integer DEFAULT 0;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column qtopcionais already exists in vendaitem.';
    END;
END;
$$;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.47.0.0', '2019-03-20', localtimestamp);
