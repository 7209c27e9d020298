-- A small company for trying Tornavel: the four tables it reads and writes,
-- the role it logs in with, and a few thousand inventory documents over the
-- last months. Run by scripts/demo-company through isql-fb on the embedded
-- engine; @DATABASE@ is replaced by the file to create.
SET NAMES UTF8;
SET SQL DIALECT 3;
CREATE DATABASE '@DATABASE@' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET ISO8859_1;

CREATE TABLE almacenes (
  almacen_id INTEGER NOT NULL PRIMARY KEY,
  nombre VARCHAR(50) NOT NULL,
  es_predet CHAR(1) DEFAULT 'N'
);

CREATE TABLE conceptos_in (
  concepto_in_id INTEGER NOT NULL PRIMARY KEY,
  nombre VARCHAR(80) NOT NULL,
  naturaleza CHAR(1) NOT NULL
);

CREATE TABLE doctos_in (
  docto_in_id INTEGER NOT NULL PRIMARY KEY,
  folio VARCHAR(9) NOT NULL,
  fecha DATE NOT NULL,
  concepto_in_id INTEGER NOT NULL REFERENCES conceptos_in,
  almacen_id INTEGER NOT NULL REFERENCES almacenes,
  descripcion VARCHAR(200)
);
CREATE INDEX doctos_in_fecha ON doctos_in (fecha);

CREATE TABLE exp_sync_id (
  tabla_id INTEGER NOT NULL,
  id INTEGER NOT NULL,
  d_tipo CHAR(1) NOT NULL,
  fecha_hora TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);

CREATE ROLE usuario_microsip;
GRANT SELECT ON almacenes TO ROLE usuario_microsip;
GRANT SELECT ON conceptos_in TO ROLE usuario_microsip;
GRANT SELECT ON doctos_in TO ROLE usuario_microsip;
GRANT SELECT, INSERT, DELETE ON exp_sync_id TO ROLE usuario_microsip;
COMMIT;

INSERT INTO almacenes VALUES (1, 'Almacén general', 'S');
INSERT INTO almacenes VALUES (2, 'Sucursal Centro', 'N');
INSERT INTO almacenes VALUES (3, 'Sucursal Norte', 'N');
INSERT INTO almacenes VALUES (4, 'Consignación', NULL);
INSERT INTO almacenes VALUES (5, 'Bodega Agüero Ñuñoa', 'N');

INSERT INTO conceptos_in VALUES (1, 'Compra', 'E');
INSERT INTO conceptos_in VALUES (2, 'Devolución de cliente', 'E');
INSERT INTO conceptos_in VALUES (3, 'Traspaso de entrada', 'E');
INSERT INTO conceptos_in VALUES (4, 'Ajuste por conteo físico anual del almacén general y sucursales', 'E');
INSERT INTO conceptos_in VALUES (11, 'Venta de mostrador', 'S');
INSERT INTO conceptos_in VALUES (12, 'Traspaso de salida', 'S');
INSERT INTO conceptos_in VALUES (13, 'Devolución a proveedor', 'S');
INSERT INTO conceptos_in VALUES (14, 'Consumo interno', 'S');
INSERT INTO conceptos_in VALUES (15, '¿Merma por daño?', 'S');
INSERT INTO conceptos_in VALUES (20, 'Concepto de otra naturaleza', 'X');

-- Documents spread over the last half year; the cycles of date, concept and
-- warehouse have no common factor, so every combination occurs.
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE i INTEGER = 1;
  DECLARE concepto INTEGER;
BEGIN
  WHILE (i <= 3000) DO
  BEGIN
    concepto = DECODE(MOD(i, 9), 0, 1, 1, 2, 2, 3, 3, 4, 4, 11, 5, 12, 6, 13, 7, 14, 20);
    INSERT INTO doctos_in VALUES (:i, LPAD(:i, 9, '0'), CURRENT_DATE - MOD(:i, 181), :concepto,
                                  1 + MOD(:i, 4), 'Documento de prueba ' || :i);
    i = i + 1;
  END
END^
SET TERM ; ^

-- Sondel's queue rows of other tables, which Tornavel never touches.
INSERT INTO exp_sync_id (tabla_id, id, d_tipo) VALUES (1001, 1, 'U');
INSERT INTO exp_sync_id (tabla_id, id, d_tipo) VALUES (1001, 2, 'U');
COMMIT;
