package a;

// Kept in the class file only: the invisible lists.
public @interface Mark {
  String value() default "";
}
