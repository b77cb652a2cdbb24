-- 2.27: stock sectors; stock balances move from the product rows into the sector tables
DROP TABLE IF EXISTS ambiente;
CREATE TABLE ambiente (
    id_ambiente serial NOT NULL,
    id_empresa integer NOT NULL,
    descricao varchar(50),
    id_situacao integer,
    CONSTRAINT pk_ambiente PRIMARY KEY (id_ambiente)
);

CREATE TABLE setor_estoque (
    id_setor integer NOT NULL,
    id_empresa integer NOT NULL,
    descricao varchar(50) NOT NULL,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_setor_estoque PRIMARY KEY (id_setor, id_empresa)
);

CREATE TABLE setor_estoque_material (
    id_material integer NOT NULL,
    id_setor integer NOT NULL,
    id_empresa integer NOT NULL,
    quantidade numeric(15,3) NOT NULL DEFAULT 0.0,
    CONSTRAINT pk_setor_estoque_material PRIMARY KEY (id_material, id_setor, id_empresa)
);

CREATE TABLE setor_estoque_composicao (
    id_composicao integer NOT NULL,
    id_setor integer NOT NULL,
    id_empresa integer NOT NULL,
    quantidade numeric(15,3) NOT NULL DEFAULT 0.0,
    CONSTRAINT pk_setor_estoque_composicao PRIMARY KEY (id_composicao, id_setor, id_empresa)
);

-- Sector 1 for company 1, and for every other company so that their stock has a home too.
INSERT INTO setor_estoque (id_setor, id_empresa, descricao, id_situacao)
SELECT 1, e.id_empresa, 'ALMOXARIFADO', 4
  FROM (SELECT 1 AS id_empresa UNION SELECT emp_001 FROM empresas) e
 WHERE NOT EXISTS (SELECT 1 FROM setor_estoque s WHERE s.id_setor = 1 AND s.id_empresa = e.id_empresa);

ALTER TABLE materiais ADD COLUMN id_setor integer;
UPDATE materiais SET id_setor = 1;
ALTER TABLE materiais ALTER COLUMN id_setor SET NOT NULL;
ALTER TABLE materiais ALTER COLUMN id_setor SET DEFAULT 1;

ALTER TABLE composicao ADD COLUMN id_setor integer;
UPDATE composicao SET id_setor = 1;
ALTER TABLE composicao ALTER COLUMN id_setor SET NOT NULL;
ALTER TABLE composicao ALTER COLUMN id_setor SET DEFAULT 1;

ALTER TABLE movimentoestoque ADD COLUMN id_setor integer;
ALTER TABLE movimentoestoque ADD COLUMN id_setor_destino integer;
ALTER TABLE movimento_estoque_composicao ADD COLUMN id_setor integer;
ALTER TABLE movimento_estoque_composicao ADD COLUMN id_setor_destino integer;

CREATE OR REPLACE FUNCTION fn_move_estoque_setor() RETURNS void AS $$
BEGIN
    INSERT INTO setor_estoque_material (id_material, id_setor, id_empresa, quantidade)
    SELECT m.mat_001, coalesce(m.id_setor, 1), m.emp_001, m.mat_016
      FROM materiais m
     WHERE coalesce(m.mat_016, 0) <> 0
    ON CONFLICT (id_material, id_setor, id_empresa)
    DO UPDATE SET quantidade = setor_estoque_material.quantidade + excluded.quantidade;

    INSERT INTO setor_estoque_composicao (id_composicao, id_setor, id_empresa, quantidade)
    SELECT c.id_composicao, coalesce(c.id_setor, 1), c.id_empresa, c.estoque
      FROM composicao c
     WHERE coalesce(c.estoque, 0) <> 0
    ON CONFLICT (id_composicao, id_setor, id_empresa)
    DO UPDATE SET quantidade = setor_estoque_composicao.quantidade + excluded.quantidade;
END;
$$ LANGUAGE plpgsql;

SELECT fn_move_estoque_setor();
DROP FUNCTION fn_move_estoque_setor();

ALTER TABLE materiais DROP COLUMN mat_016;
ALTER TABLE composicao DROP COLUMN estoque;

ALTER TABLE movimentoestoque ALTER COLUMN data TYPE timestamp;
ALTER TABLE movimento_estoque_composicao ALTER COLUMN data TYPE timestamp;

ALTER TABLE empresas ADD COLUMN tipo_calculo_juros integer NOT NULL DEFAULT 1;
ALTER TABLE empresas ADD COLUMN juros_mora_valor numeric(15,2) NOT NULL DEFAULT 0;
ALTER TABLE empresas ADD COLUMN juros_mora_percent numeric(15,2) NOT NULL DEFAULT 0;
ALTER TABLE empresas ADD COLUMN inserir_custos_impostos_importacao_nfe boolean DEFAULT false;
ALTER TABLE empresas ADD COLUMN b_buscar_valores_fechamento_caixa boolean NOT NULL DEFAULT false;

ALTER TABLE usuarios ADD COLUMN b_permite_transferencia_estoque boolean NOT NULL DEFAULT false;

ALTER TABLE clientes ADD COLUMN valor_implementacao numeric(15,2);
ALTER TABLE clientes ADD COLUMN dia_vencimento_parcela integer;
ALTER TABLE clientes ADD COLUMN quantidade_micros integer;
ALTER TABLE clientes ADD COLUMN quantidade_tablets integer;
ALTER TABLE clientes ADD COLUMN valor_mensalidade numeric(15,2);
ALTER TABLE clientes ADD COLUMN obs_financeiro varchar(200);
ALTER TABLE clientes ADD COLUMN data_validade_contrato date;
ALTER TABLE clientes ADD COLUMN tipo_cliente varchar(1);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.27.0.0', '2017-11-14', localtimestamp);
