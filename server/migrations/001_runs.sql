-- The board's schema, the same on SQLite and PostgreSQL; embed_migrations.cmake
-- fills in the types the two spell differently (the names between @ signs).
--
-- Every verified run. The scores are the server's own re-simulation, never
-- the file's footer. The file itself lives in run_files so that the rows the
-- boards scan stay small.
CREATE TABLE runs (
  id             @ROW_ID@ PRIMARY KEY,
  content_sha256 TEXT    NOT NULL UNIQUE,
  name           TEXT    NOT NULL,
  total          @DOUBLE@ NOT NULL,
  stage1         @DOUBLE@ NOT NULL,
  stage2         @DOUBLE@ NOT NULL,
  stage3         @DOUBLE@ NOT NULL,
  stage4         @DOUBLE@ NOT NULL,
  cleared        INTEGER NOT NULL,  -- bit s set when stage s + 1 was cleared
  rules          INTEGER NOT NULL,
  seed           @BIGINT@ NOT NULL,
  frames         INTEGER NOT NULL,
  started_at     TEXT    NOT NULL,  -- the run's own header, local time of the player
  run_daily      TEXT,              -- the daily course's date, NULL when not a daily run
  board_day      TEXT,              -- the day's board it ranks on; NULL when late or not daily
  accepted_at    @BIGINT@ NOT NULL   -- microseconds since 1970 (UTC), the tie-break
);
CREATE TABLE run_files (
  id   @BIGINT@ PRIMARY KEY REFERENCES runs (id),
  file @BLOB@ NOT NULL
);
CREATE INDEX runs_by_total  ON runs (total DESC, accepted_at, id);
CREATE INDEX runs_by_day    ON runs (board_day, total DESC, accepted_at, id) WHERE board_day IS NOT NULL;
CREATE INDEX runs_by_stage1 ON runs (stage1 DESC, accepted_at, id);
CREATE INDEX runs_by_stage2 ON runs (stage2 DESC, accepted_at, id);
CREATE INDEX runs_by_stage3 ON runs (stage3 DESC, accepted_at, id);
CREATE INDEX runs_by_stage4 ON runs (stage4 DESC, accepted_at, id);
