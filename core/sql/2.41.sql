-- 2.41: cloud synchronisation marks, keyboards
ALTER TABLE clientes ADD COLUMN sync integer;
ALTER TABLE clientes ADD COLUMN update_sync varchar(1);
ALTER TABLE fornecedor ADD COLUMN sync integer;
ALTER TABLE fornecedor ADD COLUMN update_sync varchar(1);
ALTER TABLE cpagar ADD COLUMN sync integer;
ALTER TABLE cpagar ADD COLUMN update_sync varchar(1);
ALTER TABLE creceber ADD COLUMN sync integer;
ALTER TABLE creceber ADD COLUMN update_sync varchar(1);
ALTER TABLE materiais ADD COLUMN sync integer;
ALTER TABLE materiais ADD COLUMN update_sync varchar(1);

CREATE TABLE mapa_sync_cloud (
    id serial NOT NULL,
    codigo varchar(10),
    id_cloud varchar(50),
    ultima_atualizacao timestamp,
    tabela varchar(50),
    codigo_empresa varchar(6),
    CONSTRAINT pk_mapa_sync_cloud PRIMARY KEY (id)
);

CREATE TABLE log_sync_vantora_cloud (
    codigo serial NOT NULL,
    tabela varchar(30),
    codregistro varchar(10),
    endpoint varchar(300),
    cod_http varchar(50),
    status integer,
    updated_at timestamp,
    response_api varchar(20000),
    CONSTRAINT pk_log_sync_vantora_cloud PRIMARY KEY (codigo)
);

CREATE TABLE log_vantora_cloud_param (
    codigo serial NOT NULL,
    cod_log_vantora_cloud integer,
    param_name varchar(100),
    param_value varchar(300),
    CONSTRAINT pk_log_vantora_cloud_param PRIMARY KEY (codigo)
);

CREATE TABLE c000001 (
    codigo varchar(200) NOT NULL,
    base_url_api varchar(200),
    base_url_token varchar(200),
    client_id varchar(200),
    client_secret varchar(200),
    user_vantoracloud varchar(200),
    password_vantoracloud varchar(200),
    token_vantoracloud varchar(3000),
    company_id_vantoracloud varchar(200),
    company_name_vantoracloud varchar(200),
    timer_sync_vantoracloud varchar(200),
    CONSTRAINT pk_c000001 PRIMARY KEY (codigo)
);

CREATE OR REPLACE FUNCTION ENVIAR_CARGA_PARCIAL(carga text) RETURNS void AS $$
BEGIN
    PERFORM pg_notify('carga', carga);
END;
$$ LANGUAGE plpgsql;

CREATE OR REPLACE FUNCTION FAjusta_ID_Mapa() RETURNS trigger AS $$
BEGIN
    IF NEW.id = 0 THEN
        NEW.id := nextval('mapa_sync_cloud_id_seq');
    END IF;
    RETURN NEW;
END;
$$ LANGUAGE plpgsql;

CREATE TRIGGER TAjusta_ID_Mapa BEFORE INSERT ON mapa_sync_cloud
    FOR EACH ROW EXECUTE FUNCTION FAjusta_ID_Mapa();

CREATE OR REPLACE FUNCTION FMudaSync() RETURNS trigger AS $$
BEGIN
    IF OLD.sync = 1 THEN
        NEW.sync := 0;
    END IF;
    RETURN NEW;
END;
$$ LANGUAGE plpgsql;

CREATE TRIGGER TAjusta_Sync_Clientes BEFORE UPDATE ON clientes FOR EACH ROW EXECUTE FUNCTION FMudaSync();
CREATE TRIGGER TAjusta_Sync_Fornecedores BEFORE UPDATE ON fornecedor FOR EACH ROW EXECUTE FUNCTION FMudaSync();
CREATE TRIGGER TAjusta_Sync_CPagar BEFORE UPDATE ON cpagar FOR EACH ROW EXECUTE FUNCTION FMudaSync();
CREATE TRIGGER TAjusta_Sync_CReceber BEFORE UPDATE ON creceber FOR EACH ROW EXECUTE FUNCTION FMudaSync();
CREATE TRIGGER TAjusta_Sync_Materiais BEFORE UPDATE ON materiais FOR EACH ROW EXECUTE FUNCTION FMudaSync();

CREATE TABLE teclados (
    id serial,
    descricao character(50)
);
INSERT INTO teclados (descricao) VALUES ('BALCÃO');
INSERT INTO teclados (descricao) VALUES ('CAIXA');

CREATE TABLE teclados_teclas (
    id serial NOT NULL,
    teclado_id integer NOT NULL,
    acao character(50),
    parametro integer NOT NULL,
    tecla character(10) NOT NULL
);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.41.0.0', '2018-07-23', localtimestamp);
