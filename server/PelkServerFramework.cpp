// The framework's own translation unit: keeps the library building while it has no classes.
