package s;

// Takes both from One.
public class Both implements One, Two {}
