// The database schema: the four migrations registered for "sqlite:quorvanel.db". Their
// texts are fixed byte for byte: the SQL service records each text's SHA-384 digest and
// refuses a database whose recorded digest differs, so changing one space here would
// lock every user out of an existing database.
#pragma once

#include <string_view>
#include <vector>

#include "platform/services/sql/migration.hpp"

namespace qv::app {

// The database URL the migrations are registered for; the web UI opens the same text.
inline constexpr std::string_view DATABASE_URL = "sqlite:quorvanel.db";

// Migration 1 (460 bytes): table `notes` with ten columns.
inline constexpr std::string_view CREATE_NOTES_SQL =
    "CREATE TABLE IF NOT EXISTS notes (\n"
    "                id TEXT PRIMARY KEY,\n"
    "                title TEXT NOT NULL,\n"
    "                content TEXT NOT NULL,\n"
    "                tags TEXT DEFAULT '[]',\n"
    "                entities TEXT DEFAULT '[]',\n"
    "                connections TEXT DEFAULT '[]',\n"
    "                summary TEXT DEFAULT '',\n"
    "                source TEXT DEFAULT 'text',\n"
    "                created_at TEXT NOT NULL,\n"
    "                updated_at TEXT NOT NULL\n"
    "            )";

// Migration 2 (284 bytes): table `sessions` for the focus timer.
inline constexpr std::string_view CREATE_SESSIONS_SQL =
    "CREATE TABLE IF NOT EXISTS sessions (\n"
    "                id TEXT PRIMARY KEY,\n"
    "                type TEXT NOT NULL,\n"
    "                duration INTEGER NOT NULL,\n"
    "                completed INTEGER DEFAULT 0,\n"
    "                started_at TEXT NOT NULL,\n"
    "                ended_at TEXT\n"
    "            )";

// Migration 3 (50 bytes): the eleventh column of `notes`. Unguarded: only the
// bookkeeping keeps it from running twice.
inline constexpr std::string_view ADD_IMAGE_COLUMN_SQL = "ALTER TABLE notes ADD COLUMN image TEXT DEFAULT ''";

// Migration 4 (243 bytes): table `todos`.
inline constexpr std::string_view CREATE_TODOS_SQL =
    "CREATE TABLE IF NOT EXISTS todos (\n"
    "                id TEXT PRIMARY KEY,\n"
    "                text TEXT NOT NULL,\n"
    "                done INTEGER DEFAULT 0,\n"
    "                note_id TEXT DEFAULT '',\n"
    "                created_at TEXT NOT NULL\n"
    "            )";

// The four migrations in version order 1, 2, 3, 4, all of kind up. An inline variable,
// so it is initialised before any static object defined after this header.
inline const std::vector<services::Migration> MIGRATIONS = {
    {1, "create notes table", services::MigrationKind::up, CREATE_NOTES_SQL},
    {2, "create sessions table for focus mode", services::MigrationKind::up, CREATE_SESSIONS_SQL},
    {3, "add image column to notes", services::MigrationKind::up, ADD_IMAGE_COLUMN_SQL},
    {4, "create todos table", services::MigrationKind::up, CREATE_TODOS_SQL},
};

}  // namespace qv::app
