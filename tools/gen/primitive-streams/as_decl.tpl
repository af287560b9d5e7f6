
  $TStream as$TStream();
