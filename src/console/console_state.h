#pragma once
// State of the sysop console: status area, password view, field editor mode.
namespace veluna {

struct ConsoleState {
  // False until EnableStatusArea has run; while false nothing of the status area is drawn.
  bool status_area_enabled = false;
  // Alt-P: page 1 shows the password kept in the caller's organisation field.
  bool password_view = false;
  // The text fields' insert (true) or overwrite mode; one setting for the whole run.
  bool insert_mode = true;
};

}  // namespace veluna
