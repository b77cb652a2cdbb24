-- 2.35: wider tax reference descriptions; CEST of the products filled
ALTER TABLE cest ALTER COLUMN cest_descricao TYPE varchar(1000);
ALTER TABLE ibpt ALTER COLUMN descricao TYPE varchar(500);

-- The NCM list follows the IBPT rows when there are any (the rows themselves come from the tax-table updates).
INSERT INTO ncm (ncm_codigo, ncm_descricao)
SELECT DISTINCT ON (i.ncm) i.ncm, left(i.ncm || ' - ' || coalesce(i.descricao, ''), 500)
  FROM ibpt i
 WHERE coalesce(i.ncm, '') <> ''
   AND NOT EXISTS (SELECT 1 FROM ncm n WHERE n.ncm_codigo = i.ncm)
 ORDER BY i.ncm;

UPDATE materiais SET cest = NULL WHERE trim(cest) = '';
UPDATE materiais m
   SET cest = (SELECT c.cest_codigo FROM cest c WHERE c.ncm_codigo = m.ncm ORDER BY c.cest_codigo LIMIT 1)
 WHERE m.cest IS NULL AND coalesce(m.ncm, '') <> '';
UPDATE materiais m
   SET cest = (SELECT c.cest_codigo FROM cest c WHERE c.ncm_codigo = substr(m.ncm, 1, 4) ORDER BY c.cest_codigo LIMIT 1)
 WHERE m.cest IS NULL AND coalesce(m.ncm, '') <> '';
UPDATE materiais SET cest = '0100100' WHERE cest IS NULL;

CREATE TABLE IF NOT EXISTS aliquotas (
    id integer NOT NULL,
    uf varchar(2),
    CONSTRAINT pk_aliquotas PRIMARY KEY (id)
);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.35.0.0', '2018-03-28', localtimestamp);
