// The migration texts' lengths, checked where the library builds: a stray space or line
// break in a text fails the build instead of locking users out of their database.
#include "app/migrations.hpp"

namespace qv::app {

static_assert(CREATE_NOTES_SQL.size() == 460);
static_assert(CREATE_SESSIONS_SQL.size() == 284);
static_assert(ADD_IMAGE_COLUMN_SQL.size() == 50);
static_assert(CREATE_TODOS_SQL.size() == 243);

}  // namespace qv::app
