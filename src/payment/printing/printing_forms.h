#pragma once

// The label form is opened from the more-options screen. It passes through
// this seam so callers can be tested without windows: the program installs
// the real form, tests install a subclass.
class printing_forms {
  public:
    virtual ~printing_forms() = default;
    // "Печать этикеток", modal; defaults to closing at once.
    virtual void show_print_sticker() {}
};

// Installs the forms (not owned); nullptr leaves the default.
void install_printing_forms(printing_forms* forms);
printing_forms* installed_printing_forms();

// "Печать этикеток" of the more-options screen: the form opens when the
// employee has the right "can_print_label". False when it was refused.
bool open_print_sticker();
