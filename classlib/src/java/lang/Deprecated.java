package java.lang;

import java.lang.annotation.Documented;
import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;

/** Marks an element whose use is discouraged. */
@Documented
@Retention(RetentionPolicy.RUNTIME)
public @interface Deprecated {}
