package a;

import java.lang.annotation.ElementType;
import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;
import java.lang.annotation.Target;

// Every element type, each with a default.
@Retention(RetentionPolicy.RUNTIME)
@Target({ElementType.TYPE, ElementType.FIELD, ElementType.METHOD, ElementType.PARAMETER})
public @interface Tag {
  byte b() default 1;

  char c() default 'x';

  short s() default -2;

  int i() default 3;

  long j() default 0x100000002L;

  float f() default 1.5f;

  double d() default -2.25;

  boolean z() default true;

  String str() default "tag";

  Class<?> k() default Object.class;

  Color e() default Color.GREEN;

  Mark m() default @Mark;

  int[] a() default {1, 2};
}
