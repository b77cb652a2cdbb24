-- 2.36: happy hour, price table 2, brand code, promotions by weekday
ALTER TABLE usuarios ADD COLUMN b_permite_visualizar_todos_caixas boolean NOT NULL DEFAULT false;

ALTER TABLE materiais ADD COLUMN valor_tabela2 numeric(15,2);
ALTER TABLE materiais ADD COLUMN hh_ativar boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN hh_dia_seg boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN hh_dia_ter boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN hh_dia_qua boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN hh_dia_qui boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN hh_dia_sex boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN hh_dia_sab boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN hh_dia_dom boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN hh_tipo_mesa boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN hh_tipo_delivery boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN hh_tipo_comanda boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN hh_tipo_balcao boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN hh_tipo_pdv boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN hh_inicial time NOT NULL DEFAULT '00:00';
ALTER TABLE materiais ADD COLUMN hh_final time NOT NULL DEFAULT '00:00';
ALTER TABLE materiais ADD COLUMN hh_valor numeric(15,2) NOT NULL DEFAULT 0;

ALTER TABLE empresas ADD COLUMN identificador varchar(10);
UPDATE empresas SET identificador = 'GASTREL';

DROP TABLE IF EXISTS promocao;
CREATE TABLE promocao (
    id_promocao serial,
    id_empresa integer,
    id_material integer,
    tipo_desconto integer NOT NULL DEFAULT 0,
    dia_seg boolean NOT NULL DEFAULT false,
    dia_ter boolean NOT NULL DEFAULT false,
    dia_qua boolean NOT NULL DEFAULT false,
    dia_qui boolean NOT NULL DEFAULT false,
    dia_sex boolean NOT NULL DEFAULT false,
    dia_sab boolean NOT NULL DEFAULT false,
    dia_dom boolean NOT NULL DEFAULT false,
    tipo_mesa boolean NOT NULL DEFAULT false,
    tipo_delivery boolean NOT NULL DEFAULT false,
    tipo_comanda boolean NOT NULL DEFAULT false,
    tipo_balcao boolean NOT NULL DEFAULT false,
    tipo_pdv boolean NOT NULL DEFAULT false,
    desconto_seg_padrao numeric(15,2) DEFAULT 0,
    desconto_seg_tam_p numeric(15,2) DEFAULT 0,
    desconto_seg_tam_m numeric(15,2) DEFAULT 0,
    desconto_seg_tam_g numeric(15,2) DEFAULT 0,
    desconto_seg_tam_gg numeric(15,2) DEFAULT 0,
    desconto_seg_tam_extra numeric(15,2) DEFAULT 0,
    desconto_ter_padrao numeric(15,2) DEFAULT 0,
    desconto_ter_tam_p numeric(15,2) DEFAULT 0,
    desconto_ter_tam_m numeric(15,2) DEFAULT 0,
    desconto_ter_tam_g numeric(15,2) DEFAULT 0,
    desconto_ter_tam_gg numeric(15,2) DEFAULT 0,
    desconto_ter_tam_extra numeric(15,2) DEFAULT 0,
    desconto_qua_padrao numeric(15,2) DEFAULT 0,
    desconto_qua_tam_p numeric(15,2) DEFAULT 0,
    desconto_qua_tam_m numeric(15,2) DEFAULT 0,
    desconto_qua_tam_g numeric(15,2) DEFAULT 0,
    desconto_qua_tam_gg numeric(15,2) DEFAULT 0,
    desconto_qua_tam_extra numeric(15,2) DEFAULT 0,
    desconto_qui_padrao numeric(15,2) DEFAULT 0,
    desconto_qui_tam_p numeric(15,2) DEFAULT 0,
    desconto_qui_tam_m numeric(15,2) DEFAULT 0,
    desconto_qui_tam_g numeric(15,2) DEFAULT 0,
    desconto_qui_tam_gg numeric(15,2) DEFAULT 0,
    desconto_qui_tam_extra numeric(15,2) DEFAULT 0,
    desconto_sex_padrao numeric(15,2) DEFAULT 0,
    desconto_sex_tam_p numeric(15,2) DEFAULT 0,
    desconto_sex_tam_m numeric(15,2) DEFAULT 0,
    desconto_sex_tam_g numeric(15,2) DEFAULT 0,
    desconto_sex_tam_gg numeric(15,2) DEFAULT 0,
    desconto_sex_tam_extra numeric(15,2) DEFAULT 0,
    desconto_sab_padrao numeric(15,2) DEFAULT 0,
    desconto_sab_tam_p numeric(15,2) DEFAULT 0,
    desconto_sab_tam_m numeric(15,2) DEFAULT 0,
    desconto_sab_tam_g numeric(15,2) DEFAULT 0,
    desconto_sab_tam_gg numeric(15,2) DEFAULT 0,
    desconto_sab_tam_extra numeric(15,2) DEFAULT 0,
    desconto_dom_padrao numeric(15,2) DEFAULT 0,
    desconto_dom_tam_p numeric(15,2) DEFAULT 0,
    desconto_dom_tam_m numeric(15,2) DEFAULT 0,
    desconto_dom_tam_g numeric(15,2) DEFAULT 0,
    desconto_dom_tam_gg numeric(15,2) DEFAULT 0,
    desconto_dom_tam_extra numeric(15,2) DEFAULT 0,
    CONSTRAINT pk_promocao PRIMARY KEY (id_promocao, id_empresa)
);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.36.0.0', '2018-04-13', localtimestamp);
